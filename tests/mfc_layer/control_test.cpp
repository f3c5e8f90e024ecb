// Controls in a dialog: DDX_Control subclassing through PreSubclassWindow,
// and WM_DRAWITEM reflected from the dialog to an owner-drawn button.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <atomic>

#include "test_resource.h"
#include "test_support.h"

namespace {

// Runs a modal dialog on a second thread and checks, from the test thread, how its button is taken
// over and painted. The data exchange during dialog initialisation attaches the button object to
// the control, which makes it owner-drawn, and paint requests then arrive in the object's
// DrawItem. Both tests wait on an event before reading what the dialog thread recorded, and end
// the dialog and join before the objects go out of scope.
const COLORREF kFill = RGB(200, 30, 120);

// Becomes owner-drawn when attached, as the library's image button does.
class PaintedButton : public CButton {
 public:
  std::atomic<int> preSubclassCalls{0};
  HWND hwndAtPreSubclass = NULL;
  bool mappedAtPreSubclass = false;

  Event drawn;  // first DrawItem done
  DRAWITEMSTRUCT firstDraw = {};
  DWORD drawThread = 0;
  std::atomic<int> draws{0};

 protected:
  void PreSubclassWindow() override {
    ++preSubclassCalls;
    hwndAtPreSubclass = m_hWnd;
    mappedAtPreSubclass = CWnd::FromHandlePermanent(m_hWnd) == this;
    // The button type is a number in the low four bits, not a set of flags, and this ORs 0x0B in
    // without clearing anything. A push button (0x00) or default button (0x01) becomes 0x0B, but a
    // radio button (0x04) would become 0x0F, so the template control matters.
    ModifyStyle(0, BS_OWNERDRAW, 0);
    CButton::PreSubclassWindow();
  }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    pDC->FillSolidRect(&lpDrawItemStruct->rcItem, kFill);
    // Only the first paint is recorded, and the event is set last, so later paints cannot
    // overwrite the fields while the test thread reads them.
    if (draws++ == 0) {
      firstDraw = *lpDrawItemStruct;
      drawThread = ::GetCurrentThreadId();
      drawn.Set();
    }
  }
};

class ControlDialog : public CDialog {
 public:
  ControlDialog() : CDialog(IDD_OWNERDRAW_DLG) {}

  void CallOnOK() { OnOK(); }

  PaintedButton button;
  Event ready;
  HWND buttonAtInit = NULL;
  std::atomic<int> exchanges{0};

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    ++exchanges;
    // The first exchange subclasses the control; later ones find the button already attached and
    // leave it alone.
    DDX_Control(pDX, IDC_PICTURE, button);
  }
  BOOL OnInitDialog() override {
    // Runs the loading exchange, so the button is attached before ready is set.
    CDialog::OnInitDialog();
    buttonAtInit = ::GetDlgItem(m_hWnd, IDC_PICTURE);
    ready.Set();
    return TRUE;
  }
};

TEST(ControlTest, DdxControlSubclassesOnceThroughPreSubclassWindow) {
  ControlDialog dlg;
  ModalThread thread(&dlg);
  ASSERT_TRUE(dlg.ready.Wait());

  ASSERT_NE(dlg.buttonAtInit, nullptr);
  EXPECT_EQ(dlg.button.preSubclassCalls, 1);
  EXPECT_EQ(dlg.button.hwndAtPreSubclass, dlg.buttonAtInit);
  // Attached before PreSubclassWindow runs, as the class library does.
  EXPECT_TRUE(dlg.button.mappedAtPreSubclass);
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.buttonAtInit), &dlg.button);
  EXPECT_EQ(::GetWindowLongPtrW(dlg.buttonAtInit, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(dlg.buttonAtInit, GWLP_WNDPROC)), AfxGetAfxWndProc());

  // OnOK exchanges again (saving); the control is already attached.
  dlg.CallOnOK();
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(thread.result(), IDOK);
  // One exchange from OnInitDialog and one from OnOK.
  EXPECT_EQ(dlg.exchanges, 2);
  EXPECT_EQ(dlg.button.preSubclassCalls, 1);
  // The control's destruction detached the object.
  EXPECT_EQ(dlg.button.GetSafeHwnd(), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.buttonAtInit), nullptr);
}

TEST(ControlTest, DrawItemIsReflectedFromTheDialogToTheButton) {
  ControlDialog dlg;
  ModalThread thread(&dlg);
  ASSERT_TRUE(dlg.ready.Wait());
  ASSERT_TRUE(dlg.button.drawn.Wait());

  EXPECT_EQ(dlg.button.firstDraw.CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(dlg.button.firstDraw.CtlID, static_cast<UINT>(IDC_PICTURE));
  EXPECT_EQ(dlg.button.firstDraw.hwndItem, dlg.buttonAtInit);
  EXPECT_EQ(dlg.button.drawThread, thread.thread_id());

  // What DrawItem painted is what the button shows.
  HDC hdc = ::GetDC(dlg.buttonAtInit);
  const COLORREF shown = ::GetPixel(hdc, 3, 3);
  ::ReleaseDC(dlg.buttonAtInit, hdc);
  EXPECT_EQ(shown, kFill);

  dlg.EndDialog(IDCANCEL);
  ASSERT_TRUE(thread.Join());
  EXPECT_EQ(thread.result(), IDCANCEL);
}

}  // namespace
