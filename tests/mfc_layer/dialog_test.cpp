// Modal dialogs: the loop on a worker thread, ending it from any thread and
// from the keyboard or the close box, a missing template.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "test_resource.h"
#include "test_support.h"

namespace {

constexpr UINT_PTR kTimerId = 7;
constexpr UINT kHoldMessage = WM_APP + 1;
// Time a loaded machine gets to let the loop go idle and show the window.
constexpr ULONGLONG kShowMs = 3000;
constexpr int kNeverShown = -3;

// Records what the class library calls on it, and on which thread.
class TestDialog : public CDialog {
 public:
  // With endAfterTicks > 0 the dialog starts a timer and ends itself with
  // code 42 at the first tick from that one on that finds it visible (or
  // with kNeverShown once it has waited kShowMs in vain).
  explicit TestDialog(UINT nIDTemplate, int endAfterTicks = 0)
      : CDialog(nIDTemplate), endAfterTicks_(endAfterTicks) {}

  void CallOnOK() { OnOK(); }
  void CallOnCancel() { OnCancel(); }

  Event ready;  // set at the end of OnInitDialog
  HWND hwndAtInit = NULL;
  DWORD initThread = 0;
  DWORD timerThread = 0;
  DWORD destroyThread = 0;
  bool visibleAtInit = true;
  int ticks = 0;
  int endTick = 0;
  UINT_PTR lastTimerId = 0;
  std::atomic<int> initCalls{0};
  std::atomic<int> okCalls{0};
  std::atomic<int> cancelCalls{0};
  std::atomic<int> pressCalls{0};
  std::atomic<int> exchanges{0};
  std::atomic<int> lastExchangeSaved{-1};
  std::atomic<DWORD> endHandlerThread{0};
  // kHoldMessage keeps the dialog's thread in its handler until release.
  Event holding;
  Event release;

 protected:
  BOOL OnInitDialog() override {
    ++initCalls;
    CDialog::OnInitDialog();
    hwndAtInit = m_hWnd;
    initThread = ::GetCurrentThreadId();
    visibleAtInit = IsWindowVisible() != FALSE;
    if (endAfterTicks_ > 0)
      SetTimer(kTimerId, 10, NULL);
    ready.Set();
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    ++exchanges;
    lastExchangeSaved = pDX->m_bSaveAndValidate;
  }
  void OnOK() override {
    ++okCalls;
    endHandlerThread = ::GetCurrentThreadId();
    CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancelCalls;
    endHandlerThread = ::GetCurrentThreadId();
    CDialog::OnCancel();
  }
  afx_msg LRESULT OnHold(WPARAM, LPARAM) {
    holding.Set();
    release.Wait();
    return 0;
  }

  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    if (ticks++ == 0) {
      timerThread = ::GetCurrentThreadId();
      showDeadline_ = ::GetTickCount64() + kShowMs;
    }
    lastTimerId = nIDEvent;
    // A tick due before the loop first goes idle comes ahead of the show.
    const bool visible = IsWindowVisible() != FALSE;
    if (ticks >= endAfterTicks_ && (visible || ::GetTickCount64() >= showDeadline_)) {
      endTick = ticks;
      KillTimer(kTimerId);
      EndDialog(visible ? 42 : kNeverShown);
    }
  }
  afx_msg void OnDestroy() {
    destroyThread = ::GetCurrentThreadId();
    CDialog::OnDestroy();
  }
  afx_msg void OnPress() {
    ++pressCalls;
    EndDialog(IDC_PRESS);
  }

  DECLARE_MESSAGE_MAP()

 private:
  int endAfterTicks_;
  ULONGLONG showDeadline_ = 0;
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
  ON_MESSAGE(kHoldMessage, &TestDialog::OnHold)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_PRESS, &TestDialog::OnPress)
END_MESSAGE_MAP()

TEST(DialogTest, DoModalOnAWorkerThreadRunsInitTimerAndEndsWithTheCode) {
  // Shown when the loop first goes idle, whether or not the template asks.
  for (UINT id : {IDD_HIDDEN_DLG, IDD_VISIBLE_DLG}) {
    SCOPED_TRACE(id);
    TestDialog dlg(id, 3);
    ModalThread thread(&dlg);
    ASSERT_TRUE(thread.Join()) << "DoModal did not return";

    EXPECT_EQ(thread.result(), 42) << "not shown by tick " << dlg.ticks;
    EXPECT_EQ(dlg.initThread, thread.thread_id());
    EXPECT_EQ(dlg.timerThread, thread.thread_id());
    EXPECT_EQ(dlg.destroyThread, thread.thread_id());
    EXPECT_GE(dlg.ticks, 3);
    // No tick after the one that ended it.
    EXPECT_EQ(dlg.ticks, dlg.endTick);
    EXPECT_EQ(dlg.lastTimerId, kTimerId);
    // The base OnInitDialog ran the data exchange into the controls.
    EXPECT_EQ(dlg.exchanges, 1);
    EXPECT_EQ(dlg.lastExchangeSaved, FALSE);
    EXPECT_FALSE(dlg.visibleAtInit);
    // The window is gone and the object let go of it.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(dlg.hwndAtInit));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.hwndAtInit), nullptr);
  }
}

struct CrossThreadEnd {
  const char* name;
  std::function<void(TestDialog&)> end;
  INT_PTR result;
  int okCalls;
  int cancelCalls;
};

// Lets a held dialog thread go on at the end of a scope, so that a failed
// check never leaves it waiting while the dialog is ended and joined.
struct Release {
  TestDialog& dlg;
  ~Release() { dlg.release.Set(); }
};

TEST(DialogTest, EndDialogFromAnotherThreadWaitsForTheDialogsThread) {
  // Win32 hides the window through a call that the dialog's own thread must
  // answer, so a caller on another thread returns only once that thread has,
  // with the window hidden; the handlers run on the caller's thread.
  const CrossThreadEnd cases[] = {
      {"EndDialog", [](TestDialog& d) { d.EndDialog(3); }, 3, 0, 0},
      {"OnCancel", [](TestDialog& d) { d.CallOnCancel(); }, IDCANCEL, 0, 1},
      {"OnOK", [](TestDialog& d) { d.CallOnOK(); }, IDOK, 1, 0},
  };
  for (const CrossThreadEnd& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dlg(IDD_VISIBLE_DLG);
    ModalThread thread(&dlg);
    const Release release{dlg};
    ASSERT_TRUE(dlg.ready.Wait());
    const ULONGLONG shown = ::GetTickCount64() + kWaitMs;
    while (!::IsWindowVisible(dlg.hwndAtInit) && ::GetTickCount64() < shown)
      ::Sleep(5);
    ASSERT_TRUE(::IsWindowVisible(dlg.hwndAtInit)) << "the loop did not show the dialog";
    ::PostMessageW(dlg.hwndAtInit, kHoldMessage, 0, 0);
    ASSERT_TRUE(dlg.holding.Wait());

    struct Ender {
      TestDialog* dlg;
      const CrossThreadEnd* c;
      Event returned;
      std::atomic<bool> visibleOnReturn{true};
      static DWORD WINAPI Run(LPVOID param) {
        Ender* self = static_cast<Ender*>(param);
        self->c->end(*self->dlg);
        self->visibleOnReturn = ::IsWindowVisible(self->dlg->hwndAtInit) != FALSE;
        self->returned.Set();
        return 0;
      }
    } ender{&dlg, &c};
    DWORD enderId = 0;
    HANDLE enderThread = ::CreateThread(NULL, 0, &Ender::Run, &ender, 0, &enderId);
    ASSERT_NE(enderThread, nullptr);

    // A caller that held a lock the dialog's thread needs would deadlock here.
    EXPECT_FALSE(ender.returned.Wait(300)) << "returned while the dialog's thread was busy";
    EXPECT_TRUE(::IsWindowVisible(dlg.hwndAtInit));
    dlg.release.Set();
    EXPECT_TRUE(ender.returned.Wait());
    EXPECT_FALSE(ender.visibleOnReturn) << "the window was still shown when the call returned";
    if (c.okCalls + c.cancelCalls != 0) {
      EXPECT_EQ(dlg.endHandlerThread, enderId);
    }
    const bool enderEnded = ::WaitForSingleObject(enderThread, kWaitMs) == WAIT_OBJECT_0;
    ::CloseHandle(enderThread);
    ASSERT_TRUE(enderEnded);
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(thread.result(), c.result);
    EXPECT_EQ(dlg.okCalls, c.okCalls);
    EXPECT_EQ(dlg.cancelCalls, c.cancelCalls);
    EXPECT_EQ(dlg.destroyThread, thread.thread_id());

    // The same call once the window is gone does nothing.
    c.end(dlg);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
  }
}

struct UserEnd {
  const char* name;
  std::function<void(HWND dialog)> act;
  INT_PTR result;
  int okCalls;
  int cancelCalls;
  int pressCalls;
};

TEST(DialogTest, EscapeCloseBoxEnterAndButtonsEndThroughTheirHandlers) {
  const UserEnd cases[] = {
      {"Escape", [](HWND h) { ::PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL, 0, 1, 0},
      {"close box", [](HWND h) { ::PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL, 0, 1, 0},
      {"Enter", [](HWND h) { ::PostMessageW(h, WM_KEYDOWN, VK_RETURN, 0); }, IDOK, 1, 0, 0},
      {"button", [](HWND h) { ::PostMessageW(::GetDlgItem(h, IDC_PRESS), BM_CLICK, 0, 0); }, IDC_PRESS, 0, 0, 1},
  };
  for (const UserEnd& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dlg(IDD_HIDDEN_DLG);
    ModalThread thread(&dlg);
    ASSERT_TRUE(dlg.ready.Wait());

    c.act(dlg.hwndAtInit);
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(thread.result(), c.result);
    EXPECT_EQ(dlg.okCalls, c.okCalls);
    EXPECT_EQ(dlg.cancelCalls, c.cancelCalls);
    EXPECT_EQ(dlg.pressCalls, c.pressCalls);
  }
}

TEST(DialogTest, MissingTemplateGivesMinusOneWithoutAWindow) {
  TestDialog dlg(9999);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.initCalls, 0);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

}  // namespace
