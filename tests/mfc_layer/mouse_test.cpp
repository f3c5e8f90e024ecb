// Mouse tracking: _TrackMouseEvent from the common controls, and the leave
// notification reaching an ON_MESSAGE handler.
#include <afxcmn.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class TrackingWnd : public CWnd {
 public:
  int moves = 0;
  int leaves = 0;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
    CWnd::OnMouseMove(nFlags, point);
    // Tracking is asked for on the first move only. A TME_LEAVE request is used up once the leave
    // notification has been posted, so one request gives at most one WM_MOUSELEAVE.
    if (moves++ == 0) {
      TRACKMOUSEEVENT tme = {};
      tme.cbSize = sizeof(tme);
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = m_hWnd;
      ::_TrackMouseEvent(&tme);
    }
  }
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM) {
    ++leaves;
    return 0;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TrackingWnd, CWnd)
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &TrackingWnd::OnMouseLeave)
END_MESSAGE_MAP()

// Pumps this thread's messages until done() or the bound runs out.
template <typename Done>
bool PumpUntil(Done done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    // The unsigned difference stays right even when the tick count wraps to zero between the two
    // readings.
    if (::GetTickCount() - start > kWaitMs)
      return false;
    ::MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    // The queue is emptied on each round, because the wait above wakes for new input and not for
    // messages already seen but left behind.
    while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

TEST(MouseTest, LeaveAfterTrackingReachesTheMessageMap) {
  TrackingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, NULL, L"tracking", WS_POPUP | WS_VISIBLE, 20, 20, 100, 100, NULL, NULL));
  wnd.UpdateWindow();

  ::SetCursorPos(70, 70);
  // The window covers 20 to 120 on both axes, so 70,70 is inside. The move has to be handled
  // before the pointer goes on to 400,400, since its handler is what starts the tracking.
  ASSERT_TRUE(PumpUntil([&] { return wnd.moves > 0; }));
  ::SetCursorPos(400, 400);
  EXPECT_TRUE(PumpUntil([&] { return wnd.leaves > 0; }));
  EXPECT_EQ(wnd.leaves, 1);
  wnd.DestroyWindow();
}

}  // namespace
