// Message maps: dispatch from the window procedure, derived entries before
// base ones, the arguments each handler form receives, default processing,
// and the HWND map behind subclassing.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// Sends messages to a subclassed window and checks which code receives them, in what order and
// with what arguments. The handlers and the window's original procedure append to one shared log,
// which the procedure finds through the window's user data. The fixture creates the windows and
// stores that pointer, the test subclasses and sends, and teardown undoes the subclassing before
// destroying the windows. Handlers return distinct numbers, so a result also shows who answered.
typedef std::vector<std::string> Log;

constexpr UINT kMsgOne = WM_APP + 1;    // in both maps
constexpr UINT kMsgTwo = WM_APP + 2;    // in the base map only
constexpr UINT kMsgThree = WM_APP + 3;  // in no map

// The window's own procedure, which subclassing puts behind the maps.
LRESULT CALLBACK OriginalProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null during window creation, before SetUp stores the pointer, and for the second window, which
  // never gets one; neither case is logged.
  Log* log = reinterpret_cast<Log*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (log != nullptr) {
    if (message == kMsgOne)
      log->push_back("proc:one");
    if (message == kMsgThree) {
      log->push_back("proc:three");
      return 99;
    }
    if (message == WM_SIZE)
      log->push_back("proc:size");
  }
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

class BaseWnd : public CWnd {
 public:
  Log log;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    log.push_back("base:size " + std::to_string(nType) + " " + std::to_string(cx) + " " + std::to_string(cy));
    CWnd::OnSize(nType, cx, cy);  // default processing: the window's own procedure
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { log.push_back("base:timer " + std::to_string(nIDEvent)); }
  afx_msg LRESULT OnOne(WPARAM, LPARAM) {
    log.push_back("base:one");
    return 11;
  }
  afx_msg LRESULT OnTwo(WPARAM wParam, LPARAM lParam) {
    log.push_back("base:two " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 12;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_MESSAGE(kMsgOne, &BaseWnd::OnOne)
  ON_MESSAGE(kMsgTwo, &BaseWnd::OnTwo)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 public:
  HWND otherWindow = NULL;

 protected:
  // Does not call the base handler, so "base:one" must not appear in the log.
  afx_msg LRESULT OnOneAgain(WPARAM, LPARAM) {
    log.push_back("derived:one");
    return 21;
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    log.push_back(std::string("derived:erase ") + (pDC != nullptr ? "dc" : "null"));
    // Deliberately not TRUE: the test expects this exact value back from SendMessage, which shows
    // that the result is passed on unchanged.
    return 5;
  }
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
    log.push_back("derived:move " + std::to_string(nFlags) + " " + std::to_string(point.x) + " " +
                  std::to_string(point.y));
  }
  afx_msg void OnKillFocus(CWnd* pNewWnd) {
    // Compares handles, not objects, because the other window has no CWnd of its own and arrives
    // as a temporary wrapper.
    const char* who = pNewWnd == nullptr ? "null" : pNewWnd->GetSafeHwnd() == otherWindow ? "other" : "?";
    log.push_back(std::string("derived:killfocus ") + who);
  }

  DECLARE_MESSAGE_MAP()
};

// Naming BaseWnd here links the maps: a message without an entry in this one is looked up in the
// base map next.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_MESSAGE(kMsgOne, &DerivedWnd::OnOneAgain)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OriginalProc;
    wc.hInstance = ::GetModuleHandleW(NULL);
    wc.lpszClassName = L"MfcLayerTestWnd";
    ::RegisterClassExW(&wc);  // already there after the first test: fine
    hwnd_ = ::CreateWindowExW(0, L"MfcLayerTestWnd", L"", WS_POPUP, 0, 0, 100, 100, NULL, NULL,
                              ::GetModuleHandleW(NULL), NULL);
    other_ = ::CreateWindowExW(0, L"MfcLayerTestWnd", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                               ::GetModuleHandleW(NULL), NULL);
    ASSERT_NE(hwnd_, nullptr);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&wnd_.log));
    wnd_.otherWindow = other_;
  }
  void TearDown() override {
    // A test may already have undone the subclassing, as the second one does.
    if (wnd_.GetSafeHwnd() != nullptr)
      wnd_.UnsubclassWindow();
    ::DestroyWindow(hwnd_);
    ::DestroyWindow(other_);
  }

  // The user data of hwnd_ points at this object's log, so it must outlive the window; TearDown
  // destroys the window while the fixture's members still exist.
  DerivedWnd wnd_;
  HWND hwnd_ = NULL;
  HWND other_ = NULL;
};

struct Dispatch {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  Log expected;
  LRESULT result;
};

TEST_F(MessageMapTest, DispatchesThroughTheMapsMostDerivedFirst) {
  ASSERT_TRUE(wnd_.SubclassWindow(hwnd_));
  // The erase case needs a real device context, which reaches the handler wrapped in a CDC.
  HDC hdc = ::GetDC(hwnd_);
  // The log and the result are both checked per row. In the size row the base handler logs first
  // and then passes the message on, so "proc:size" comes second. In the mouse row -5 is packed as
  // 0xFFFB and must come out signed, not as 65531.
  const Dispatch cases[] = {
      {"derived entry hides the base one", kMsgOne, 0, 0, {"derived:one"}, 21},
      {"base entry", kMsgTwo, 3, 4, {"base:two 3 4"}, 12},
      {"no entry: the window's own procedure", kMsgThree, 0, 0, {"proc:three"}, 99},
      {"base handler's default processing", WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80),
       {"base:size 0 120 80", "proc:size"}, 0},
      {"timer id", WM_TIMER, 5, 0, {"base:timer 5"}, 0},
      {"signed mouse point", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 7), {"derived:move 1 -5 7"}, 0},
      {"erase result", WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0, {"derived:erase dc"}, 5},
      {"focus window", WM_KILLFOCUS, reinterpret_cast<WPARAM>(other_), 0, {"derived:killfocus other"}, 0},
      {"no focus window", WM_KILLFOCUS, 0, 0, {"derived:killfocus null"}, 0},
  };
  for (const Dispatch& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops entries left by the previous case or by subclassing itself.
    wnd_.log.clear();
    // The window belongs to this thread, so SendMessage calls its procedure directly and the log
    // is complete on return. No timer has to run for the WM_TIMER case.
    const LRESULT result = ::SendMessageW(hwnd_, c.message, c.wParam, c.lParam);
    EXPECT_EQ(wnd_.log, c.expected);
    EXPECT_EQ(result, c.result);
  }
  ::ReleaseDC(hwnd_, hdc);
}

TEST_F(MessageMapTest, SubclassingMapsTheWindowForEveryThreadUntilUndone) {
  ASSERT_TRUE(wnd_.SubclassWindow(hwnd_));
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), &wnd_);
  EXPECT_EQ(CWnd::FromHandle(hwnd_), &wnd_);
  CWnd* seenElsewhere = nullptr;
  // Joined at once, so the pointer can be read without a lock. The lookup runs on a thread that
  // did not subclass the window and must still find the same object.
  std::thread([&] { seenElsewhere = CWnd::FromHandlePermanent(hwnd_); }).join();
  EXPECT_EQ(seenElsewhere, &wnd_);
  // A second object cannot take the same window.
  CWnd second;
  EXPECT_FALSE(second.SubclassWindow(hwnd_));

  // No owner: a temporary wrapper, the same one while it lives.
  EXPECT_EQ(CWnd::FromHandlePermanent(other_), nullptr);
  // The library owns this wrapper, so it is not deleted here.
  CWnd* temp = CWnd::FromHandle(other_);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->GetSafeHwnd(), other_);
  EXPECT_EQ(CWnd::FromHandle(other_), temp);

  // Detaches the object and puts the original procedure back, while the window itself lives on.
  EXPECT_EQ(wnd_.UnsubclassWindow(), hwnd_);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), nullptr);
  wnd_.log.clear();
  ::SendMessageW(hwnd_, kMsgOne, 0, 0);
  // The user data still points at the log, so the original procedure can record the message, now
  // without any map in front of it.
  EXPECT_EQ(wnd_.log, Log{"proc:one"});
}

}  // namespace
