// The PNG image button from inside: its decoded and premultiplied images,
// its two set-up modes, and what it puts on the screen for real pointer and
// keyboard input, on a test dialog that runs its own modal loop.
#include <afxdialogex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui_support/ui_test_support.h"
#include "unit/resources/png_button_test_resources.h"
#include "windows/CPngButton.h"

using uitest::Rgb;

namespace {

// Both backgrounds differ from each other and from all four flat image colours, so one screen
// pixel tells which of them was drawn.
const Rgb kFirstBackground{250, 200, 0};
const Rgb kSecondBackground{0, 160, 160};
// The flat test images.
const Rgb kNormal{200, 40, 40};
const Rgb kHover{40, 160, 40};
const Rgb kPressed{40, 40, 200};
const Rgb kDisabled{128, 128, 128};
// Messages from WM_APP up belong to the application, so this one cannot clash with the dialog
// manager's own, which start at WM_USER.
const UINT kRunOnDialogThread = WM_APP + 17;

COLORREF ToColorRef(const Rgb& c) { return RGB(c.r, c.g, c.b); }

// Where the latest WM_MOUSEMOVE reached a window, in screen coordinates.
struct MoveRecord {
  std::atomic<LONG> x{-1};
  std::atomic<LONG> y{-1};
  std::atomic<UINT> flags{0};

  void Note(HWND hwnd, UINT nFlags, CPoint point) {
    ::ClientToScreen(hwnd, &point);
    x = point.x;
    y = point.y;
    flags = nFlags;
  }
};

// Opens the button's insides to the test and notes the pointer moves that
// the button has handled.
class TestPngButton : public CPngButton {
 public:
  using CPngButton::LoadPngImage;
  using CPngButton::m_bFirstDraw;
  using CPngButton::m_bHasImages;
  using CPngButton::m_bHover;
  using CPngButton::m_bSelected;
  using CPngButton::m_images;
  using CPngButton::m_nImageMode;

  MoveRecord moves;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestPngButton, CPngButton)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void TestPngButton::OnMouseMove(UINT nFlags, CPoint point) {
  // The button's own handling comes first. When the record changes, the hover state for this move
  // is already settled and a test may read it.
  CPngButton::OnMouseMove(nFlags, point);
  moves.Note(m_hWnd, nFlags, point);
}

// Two image buttons on a plain background of a colour the test chooses.
class PngTestDialog : public CDialogEx {
 public:
  // The event is manual-reset and starts unsignalled, and it exists before the dialog's thread
  // does, so the test can wait on it at once. The set-up function is only stored here, since the
  // buttons have no windows yet; OnInitDialog calls it.
  explicit PngTestDialog(std::function<void(PngTestDialog&)> setUp)
      : CDialogEx(IDD_PNG_TEST),
        background(ToColorRef(kFirstBackground)),
        initialised(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        setUp_(std::move(setUp)) {}
  ~PngTestDialog() override { ::CloseHandle(initialised); }

  TestPngButton a;
  TestPngButton b;
  // Atomic because a test may change the colour from its own thread while the dialog's thread
  // erases with it.
  std::atomic<COLORREF> background;
  MoveRecord moves;
  HANDLE initialised;

  // Runs fn on the dialog's thread and waits for it.
  void Run(const std::function<void()>& fn) {
    ::SendMessageW(m_hWnd, kRunOnDialogThread, 0, reinterpret_cast<LPARAM>(&fn));
  }

 protected:
  // The first exchange runs inside the base OnInitDialog and subclasses both controls, which is
  // what routes their messages to the TestPngButton objects.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PNG_TEST_A, a);
    DDX_Control(pDX, IDC_PNG_TEST_B, b);
  }

  BOOL OnInitDialog() override {
    // The base call must come first: it attaches a and b to their windows, which the set-up
    // function then sizes and fills. The event is set last, so a waiting test finds the handles
    // and images ready.
    CDialogEx::OnInitDialog();
    ::SetWindowPos(m_hWnd, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (setUp_)
      setUp_(*this);
    ::SetEvent(initialised);
    return TRUE;
  }

  // Fills the whole client area itself and returns TRUE, so the default erase does not follow.
  // This is the colour the buttons capture at their first paint.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(pDC->GetSafeHdc(), &rc, brush);
    ::DeleteObject(brush);
    return TRUE;
  }

  // Gets the moves over the bare background. Moves over a button go to that button and land in its
  // own record.
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) { moves.Note(m_hWnd, nFlags, point); }

  // The parameter is the address of the caller's function object. That works because Run uses
  // SendMessage, which blocks until this returns, so the object and whatever it captured by
  // reference outlive the call.
  afx_msg LRESULT OnRun(WPARAM, LPARAM lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }

  DECLARE_MESSAGE_MAP()

 private:
  std::function<void(PngTestDialog&)> setUp_;
};

BEGIN_MESSAGE_MAP(PngTestDialog, CDialogEx)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(kRunOnDialogThread, &PngTestDialog::OnRun)
END_MESSAGE_MAP()

// B, G, R (and A) bytes of a decoded pixel.
struct Bytes {
  // For an image without an alpha channel a is -1, a value no real byte can have, so a comparison
  // also checks the kind of image.
  int b, g, r, a;
};
bool operator==(const Bytes& x, const Bytes& y) {
  return x.b == y.b && x.g == y.g && x.r == y.r && x.a == y.a;
}
void PrintTo(const Bytes& p, std::ostream* os) {
  *os << "BGRA(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

// Reads the pixel's bytes in place. It needs an image of at least 24 bits per pixel, because three
// bytes are read before the depth is looked at.
Bytes PixelBytes(CImage& image, int x, int y) {
  const unsigned char* p = static_cast<const unsigned char*>(image.GetPixelAddress(x, y));
  return Bytes{p[0], p[1], p[2], image.GetBPP() == 32 ? p[3] : -1};
}

// ---------------------------------------------------------------------------
// Decoding and premultiplying (no window needed)

struct PremultiplyCase {
  const char* name;
  int x, y;
  Bytes stored;
};

class Premultiply : public ::testing::TestWithParam<PremultiplyCase> {};

// Each colour byte becomes colour * alpha / 255 with the fraction dropped. For the
// half-transparent pixel, 200 * 128 / 255 is 100.4 and is stored as 100, 100 becomes 50 and 50
// becomes 25. The alpha itself is kept.
TEST_P(Premultiply, AnAlphaImageIsStoredPremultipliedWithTruncation) {
  TestPngButton button;
  CImage image;
  button.LoadPngImage(image, IDP_TEST_PREMULTIPLY);
  ASSERT_FALSE(image.IsNull());
  ASSERT_EQ(image.GetBPP(), 32);
  ASSERT_EQ(image.GetWidth(), 2);
  ASSERT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(PixelBytes(image, GetParam().x, GetParam().y), GetParam().stored);
}

// The file holds, as B,G,R,A: (200,100,50,128) (128,255,10,3) / (30,60,90,255) (40,80,120,0).
INSTANTIATE_TEST_SUITE_P(
    Pixels, Premultiply,
    ::testing::Values(PremultiplyCase{"HalfAlpha", 0, 0, Bytes{100, 50, 25, 128}},
                      // 128 * 3 / 255 is 1.5: truncated to 1, not rounded to 2.
                      PremultiplyCase{"AlphaThreeTruncates", 1, 0, Bytes{1, 3, 0, 3}},
                      PremultiplyCase{"OpaqueUnchanged", 0, 1, Bytes{30, 60, 90, 255}},
                      PremultiplyCase{"TransparentBecomesZero", 1, 1, Bytes{0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PremultiplyCase>& info) { return info.param.name; });

TEST(PngButtonImages, AnOpaqueTruecolourImageIsStoredAs24BitsAsDecoded) {
  TestPngButton button;
  CImage image;
  button.LoadPngImage(image, IDP_TEST_RGB24);
  ASSERT_FALSE(image.IsNull());
  ASSERT_EQ(image.GetBPP(), 24);
  // Premultiplying would have taken the next pixel's blue for an alpha.
  EXPECT_EQ(PixelBytes(image, 0, 0), (Bytes{200, 100, 50, -1}));
  EXPECT_EQ(PixelBytes(image, 1, 0), (Bytes{10, 20, 30, -1}));
  EXPECT_EQ(PixelBytes(image, 2, 0), (Bytes{255, 0, 128, -1}));
}

TEST(PngButtonImages, AMissingResourceLeavesTheSlotAsItWas) {
  TestPngButton button;
  CImage image;
  // The first failed load meets an empty image and must leave it empty; the one further down meets
  // a loaded image and must not destroy it.
  button.LoadPngImage(image, IDP_TEST_MISSING);
  EXPECT_TRUE(image.IsNull());
  button.LoadPngImage(image, IDP_TEST_HOVER);
  button.LoadPngImage(image, IDP_TEST_MISSING);
  ASSERT_FALSE(image.IsNull());
  EXPECT_EQ(PixelBytes(image, 0, 0), (Bytes{kHover.b, kHover.g, kHover.r, -1}));
}

// ---------------------------------------------------------------------------
// On the screen

void FourImages(PngTestDialog& d) {
  d.a.SetStateImages(IDP_TEST_NORMAL, IDP_TEST_HOVER, IDP_TEST_PRESSED, IDP_TEST_DISABLED);
}
void FourImagesNoDisabled(PngTestDialog& d) {
  // The missing id leaves the disabled slot empty, which the table below uses to check what a
  // disabled button then shows.
  d.a.SetStateImages(IDP_TEST_NORMAL, IDP_TEST_HOVER, IDP_TEST_PRESSED, IDP_TEST_MISSING);
}
void TwoImages(PngTestDialog& d) { d.a.SetImages(IDP_TEST_NORMAL, IDP_TEST_DISABLED); }
void HalfAlphaInALargerButton(PngTestDialog& d) {
  // There is no disabled image here. The size is set after the images, because a button otherwise
  // takes the size of its normal image; at 40 by 24 it leaves uncovered strips beside and below
  // the image.
  d.a.SetImages(IDP_TEST_HALF_ALPHA, 0);
  d.a.SetButtonSize(40, 24);
}

class PngButtonOnScreen : public ::testing::Test {
 public:
  // The pointer is shared by the whole desktop, so it is parked first; otherwise a button could
  // open already hovered.
  void SetUp() override { uitest::MovePointerTo(uitest::ParkingPoint()); }

  void TearDown() override {
    // A held mouse button would carry over into the next test, so it is released before anything
    // else, even when the test stopped at a failed assertion.
    if (leftHeld_)
      uitest::ReleaseLeft();
    uitest::MovePointerTo(uitest::ParkingPoint());
    if (dialog_ != nullptr) {
      ::PostMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
      // The cancel command is posted and ends the modal loop, so DoModal returns and the thread
      // can be joined. The join must come before the members are destroyed: a std::thread
      // destroyed while joinable ends the program, and the thread still uses the dialog.
      thread_.join();
      EXPECT_FALSE(::IsWindow(dialogHwnd_));
    }
  }

  // Opens the dialog on a thread of its own; returns once both buttons
  // have been painted.
  void Open(std::function<void(PngTestDialog&)> setUp) {
    // The object is made here, but DoModal creates its window on the new thread. That thread then
    // owns the window and handles its messages, which is why tests reach the buttons' state
    // through Run.
    dialog_.reset(new PngTestDialog(std::move(setUp)));
    PngTestDialog* d = dialog_.get();
    thread_ = std::thread([d] { d->DoModal(); });
    // The window handle is read only after this wait, since it is set while the other thread
    // creates the dialog.
    ASSERT_EQ(::WaitForSingleObject(d->initialised, uitest::kWaitMs), WAIT_OBJECT_0);
    dialogHwnd_ = d->m_hWnd;
    ASSERT_TRUE(uitest::WaitUntil([&] {
      // The first-draw flags are read on the dialog's thread, between its messages, so a paint
      // cannot be half done at that moment.
      bool painted = false;
      d->Run([&] { painted = !d->a.m_bFirstDraw && !d->b.m_bFirstDraw; });
      return ::IsWindowVisible(dialogHwnd_) && painted;
    })) << "the dialog was not shown and painted";
  }

  HWND Dialog() const { return dialogHwnd_; }
  PngTestDialog& D() { return *dialog_; }
  HWND A() const { return dialog_->a.m_hWnd; }
  HWND B() const { return dialog_->b.m_hWnd; }

  void OnDialogThread(const std::function<void()>& fn) { dialog_->Run(fn); }

  // Every pending paint of the dialog and its buttons done.
  void Settle() {
    // Without RDW_INVALIDATE this adds no new paint; it only carries out those already pending.
    // The call returns after they are done, so the screen can be read straight away.
    OnDialogThread([&] {
      ::RedrawWindow(Dialog(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    });
  }

  // Moves the pointer and waits until the window that gets the move (the
  // one under the point, or the capture) has handled it; record is its own.
  void MoveAndWait(POINT to, HWND window, const MoveRecord& record) {
    ASSERT_TRUE(uitest::MovePointerOnto(window, to))
        << "no move reached (" << to.x << "," << to.y << ")";
    Settle();
    ASSERT_EQ(record.x, to.x) << "the handler's last move";
    ASSERT_EQ(record.y, to.y) << "the handler's last move";
  }
  void PointAtA(int dx = 0) {
    POINT pt = uitest::Centre(A());
    pt.x += dx;
    MoveAndWait(pt, A(), D().a.moves);
  }
  POINT BackgroundPoint() const {
    const SIZE size = uitest::ClientSize(Dialog());
    return uitest::ScreenPoint(Dialog(), size.cx / 2, size.cy - 12);
  }
  void PointAtBackground() { MoveAndWait(BackgroundPoint(), Dialog(), D().moves); }

  void PressLeft() {
    // Noted before the press, so TearDown releases the button whatever fails afterwards.
    leftHeld_ = true;
    uitest::PressLeft();
  }
  void ReleaseLeft() {
    leftHeld_ = false;
    uitest::ReleaseLeft();
  }

  // Asks the button control itself, not the flag kept from its last paint. The message is answered
  // on the dialog's thread.
  bool Pushed(HWND button) const {
    return (::SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  }
  void WaitPushed(HWND button, bool pushed) {
    // Real input arrives some time after it is sent, so the state is polled. The repaint that
    // follows the change is then finished before the caller looks at the screen.
    ASSERT_TRUE(uitest::WaitUntil([&] { return Pushed(button) == pushed; }))
        << "the button's pushed state did not become " << pushed;
    Settle();
  }

  BOOL Hover() {
    BOOL hover = FALSE;
    OnDialogThread([&] { hover = D().a.m_bHover; });
    return hover;
  }
  // This flag dates from the last paint, so it is current only once pending paints are done.
  BOOL Selected() {
    BOOL selected = FALSE;
    OnDialogThread([&] { selected = D().a.m_bSelected; });
    return selected;
  }

  // The whole button shows one flat colour (checked at its corners and centre).
  static ::testing::AssertionResult Shows(HWND button, const Rgb& colour) {
    const SIZE s = uitest::ClientSize(button);
    // The points lie one pixel inside the edges. A button of 48 by 28 is sampled at (1,1), (46,1),
    // (1,26), (46,26) and (24,14).
    const POINT points[] = {{1, 1}, {s.cx - 2, 1}, {1, s.cy - 2}, {s.cx - 2, s.cy - 2}, {s.cx / 2, s.cy / 2}};
    for (const POINT& p : points) {
      const Rgb seen = uitest::PixelAt(button, p.x, p.y);
      if (seen != colour)
        return ::testing::AssertionFailure()
               << "at (" << p.x << "," << p.y << ") the screen shows " << seen << ", not " << colour;
    }
    return ::testing::AssertionSuccess();
  }
  static ::testing::AssertionResult SoonShows(HWND button, const Rgb& colour) {
    if (uitest::WaitUntil([&] { return static_cast<bool>(Shows(button, colour)); }, 3000))
      return ::testing::AssertionSuccess();
    // After the time runs out the check is made once more, so that the failure tells which point
    // had which colour.
    return Shows(button, colour);
  }

 protected:
  std::unique_ptr<PngTestDialog> dialog_;
  std::thread thread_;
  HWND dialogHwnd_ = nullptr;
  bool leftHeld_ = false;
};

// The image choice, played with real input on button A.
struct ChoiceCase {
  const char* name;
  // This runs on the dialog's thread while the dialog is being initialised; play runs later, on
  // the test's thread.
  void (*setUp)(PngTestDialog&);
  void (*play)(PngButtonOnScreen&);
  Rgb shown;
  // Hover and pushed are expected separately from the colour, because different states can share
  // one image.
  bool hover;
  bool pushed;
};

class ImageChoice : public PngButtonOnScreen, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ImageChoice, ShowsTheImageOfTheButtonsState) {
  const ChoiceCase& c = GetParam();
  Open(c.setUp);
  // A failed ASSERT inside Open returns only from Open, so the caller has to stop by itself.
  if (HasFatalFailure())
    return;
  ASSERT_EQ(uitest::ClientSize(A()).cx, 48) << "sized to the normal image";
  ASSERT_EQ(uitest::ClientSize(A()).cy, 28);
  c.play(*this);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(SoonShows(A(), c.shown));
  EXPECT_EQ(Hover() != FALSE, c.hover);
  EXPECT_EQ(Pushed(A()), c.pushed);
  if (::IsWindowEnabled(A())) {
    EXPECT_EQ(Selected() != FALSE, c.pushed) << "the last paint's ODS_SELECTED";
  }
}

// These free functions serve as the play entries of the table, which is why the fixture keeps its
// helpers public.
void Elsewhere(PngButtonOnScreen& t) { t.PointAtBackground(); }
void Hovered(PngButtonOnScreen& t) { t.PointAtA(); }
void HoveredAndPressed(PngButtonOnScreen& t) {
  t.PointAtA();
  t.PressLeft();
  t.WaitPushed(t.A(), true);
}
void PressedWithSpaceFromElsewhere(PngButtonOnScreen& t) {
  // With the pointer on the background the button is not hovered. The key message is posted
  // straight to the button, so keyboard focus does not matter, and as no key-up follows, the
  // button stays pushed.
  t.PointAtBackground();
  ::PostMessageW(t.A(), WM_KEYDOWN, VK_SPACE, 0x00390001);
  t.WaitPushed(t.A(), true);
}
void Disabled(PngButtonOnScreen& t) {
  // Disabling is done on the dialog's thread, and Settle then finishes the repaint it causes.
  t.OnDialogThread([&] { ::EnableWindow(t.A(), FALSE); });
  t.Settle();
}

// The pressed image needs hover as well as a push: pressed by keyboard from elsewhere, the button
// keeps its normal image. With two images neither hover nor a push changes the picture. An empty
// disabled slot falls back to the normal image.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageChoice,
    ::testing::Values(
        ChoiceCase{"FourImagesPointerElsewhere", FourImages, Elsewhere, kNormal, false, false},
        ChoiceCase{"FourImagesHovered", FourImages, Hovered, kHover, true, false},
        ChoiceCase{"FourImagesHoveredAndPressed", FourImages, HoveredAndPressed, kPressed, true, true},
        ChoiceCase{"FourImagesPressedByKeyboard", FourImages, PressedWithSpaceFromElsewhere, kNormal,
                   false, true},
        ChoiceCase{"FourImagesDisabled", FourImages, Disabled, kDisabled, false, false},
        ChoiceCase{"DisabledWithAnEmptyDisabledSlot", FourImagesNoDisabled, Disabled, kNormal, false,
                   false},
        ChoiceCase{"TwoImagesHoveredAndPressed", TwoImages, HoveredAndPressed, kNormal, true, true},
        ChoiceCase{"TwoImagesDisabled", TwoImages, Disabled, kDisabled, false, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(PngButtonOnScreen, HoverDoesNotStartWhileTheLeftButtonIsHeld) {
  Open(FourImages);
  ASSERT_FALSE(HasFatalFailure());
  PointAtBackground();
  PressLeft();
  PointAtA();
  // Checks the premise first: without MK_LBUTTON in the move, the missing hover would prove
  // nothing.
  ASSERT_NE(D().a.moves.flags & MK_LBUTTON, 0u) << "the move onto the button had the left button down";
  EXPECT_FALSE(Hover());
  EXPECT_TRUE(Shows(A(), kNormal));
  // A second move inside the button, still with the left button down, must not start the hover
  // either.
  PointAtA(3);
  EXPECT_FALSE(Hover());
  EXPECT_TRUE(Shows(A(), kNormal));

  ReleaseLeft();
  // After the release a fresh move is sent, because it is a move that starts the hover.
  PointAtA(-3);
  EXPECT_TRUE(SoonShows(A(), kHover));
  EXPECT_TRUE(Hover());
}

TEST_F(PngButtonOnScreen, LeavingWithTheLeftButtonHeldEndsTheHover) {
  Open(FourImages);
  ASSERT_FALSE(HasFatalFailure());
  PointAtA();
  ASSERT_TRUE(SoonShows(A(), kHover));
  PressLeft();
  WaitPushed(A(), true);
  ASSERT_TRUE(SoonShows(A(), kPressed));

  // The pressed button keeps the pointer, so it sees the move outside.
  MoveAndWait(BackgroundPoint(), A(), D().a.moves);
  EXPECT_TRUE(SoonShows(A(), kNormal));
  EXPECT_FALSE(Hover());

  // Back over it with the button still held: pushed again, but no hover look.
  PointAtA(2);
  WaitPushed(A(), true);
  EXPECT_FALSE(Hover());
  EXPECT_TRUE(Selected());
  EXPECT_TRUE(Shows(A(), kNormal));

  ReleaseLeft();
  WaitPushed(A(), false);
  PointAtA(-2);
  EXPECT_TRUE(SoonShows(A(), kHover));
}

TEST_F(PngButtonOnScreen, A24BitImageIsCopiedNotBlended) {
  Open(TwoImages);
  ASSERT_FALSE(HasFatalFailure());
  BOOL is24 = FALSE;
  // In the two-image mode slot 1 holds the normal image. The depth is checked first, so the colour
  // check that follows is known to concern a 24-bit image.
  OnDialogThread([&] { is24 = D().a.m_images[1].GetBPP() == 24; });
  ASSERT_TRUE(is24);
  EXPECT_TRUE(Shows(A(), kNormal));
}

TEST_F(PngButtonOnScreen, AnAlphaImageIsBlendedOverTheCapturedBackground) {
  Open(HalfAlphaInALargerButton);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(uitest::ClientSize(A()).cx, 40);
  ASSERT_EQ(uitest::ClientSize(A()).cy, 24);
  // One capture serves all the samples, so they show the same moment.
  const uitest::Capture shown = uitest::CaptureClient(A());
  // Blue at alpha 128, premultiplied to 128, over the background.
  const Rgb blended{kFirstBackground.r * 127 / 255, kFirstBackground.g * 127 / 255,
                    128 + kFirstBackground.b * 127 / 255};
  // Over the background (250,200,0) the expected colour is 250 * 127 / 255 = 124, 200 * 127 / 255
  // = 99 and 128 + 0 = 128. The tolerance of 2 leaves room for another rounding in the blend.
  EXPECT_TRUE(uitest::Near(shown.At(5, 8), blended, 2)) << shown.At(5, 8) << " for " << blended;
  // The transparent half, and the strips right of and below the image.
  EXPECT_EQ(shown.At(18, 8), kFirstBackground);
  EXPECT_EQ(shown.At(32, 8), kFirstBackground);
  EXPECT_EQ(shown.At(5, 20), kFirstBackground);
}

TEST_F(PngButtonOnScreen, TheBackgroundIsCapturedOnceAtTheFirstPaint) {
  Open(HalfAlphaInALargerButton);  // B has no images: it shows only its capture
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Shows(B(), kFirstBackground));
  const Rgb blendedBefore = uitest::PixelAt(A(), 5, 8);

  D().background = ToColorRef(kSecondBackground);
  OnDialogThread([&] {
    ::RedrawWindow(Dialog(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  });
  const SIZE size = uitest::ClientSize(Dialog());
  // Proves that the dialog really was repainted in the new colour; only then does the old colour
  // on the buttons show that they kept their capture.
  ASSERT_EQ(uitest::PixelAt(Dialog(), size.cx / 2, size.cy - 12), kSecondBackground);
  EXPECT_TRUE(Shows(B(), kFirstBackground));
  EXPECT_EQ(uitest::PixelAt(A(), 5, 8), blendedBefore);
  EXPECT_EQ(uitest::PixelAt(A(), 32, 8), kFirstBackground);

  // Nor does a move of the button take a new capture.
  OnDialogThread([&] {
    // The rectangle comes in screen coordinates, but a child window is placed in its parent's
    // client coordinates, hence the mapping before the move.
    RECT rc;
    ::GetWindowRect(B(), &rc);
    ::MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&rc), 2);
    ::SetWindowPos(B(), nullptr, rc.left + 20, rc.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  });
  Settle();
  EXPECT_TRUE(Shows(B(), kFirstBackground));
}

TEST_F(PngButtonOnScreen, SetImagesWithAMissingIdKeepsThePreviousImage) {
  Open(TwoImages);
  ASSERT_FALSE(HasFatalFailure());
  Bytes disabled{}, normal{};
  // Starts at a value that is not a mode, so the check for 0 below cannot pass by accident.
  int mode = -1;
  OnDialogThread([&] {
    D().a.SetImages(IDP_TEST_HOVER, IDP_TEST_MISSING);
    mode = D().a.m_nImageMode;
    // In this mode slot 0 is the disabled image and slot 1 the normal one. An empty image has no
    // pixels to read, so it is reported as all zeros, which matches neither expected colour.
    disabled = D().a.m_images[0].IsNull() ? Bytes{} : PixelBytes(D().a.m_images[0], 0, 0);
    normal = D().a.m_images[1].IsNull() ? Bytes{} : PixelBytes(D().a.m_images[1], 0, 0);
    ::InvalidateRect(A(), nullptr, TRUE);
  });
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(disabled, (Bytes{kDisabled.b, kDisabled.g, kDisabled.r, -1}));
  EXPECT_EQ(normal, (Bytes{kHover.b, kHover.g, kHover.r, -1}));
  Settle();
  EXPECT_TRUE(Shows(A(), kHover));
  Disabled(*this);
  EXPECT_TRUE(SoonShows(A(), kDisabled)) << "the disabled image of the first set-up";
}

TEST_F(PngButtonOnScreen, SetStateImagesWithAMissingIdEmptiesThatSlot) {
  Open(FourImages);
  ASSERT_FALSE(HasFatalFailure());
  // Unlike SetImages, which keeps the old image when an id is missing, this mode must drop it. The
  // other three slots are checked to be filled, so only the missing one is affected.
  bool empty[4] = {};
  OnDialogThread([&] {
    D().a.SetStateImages(IDP_TEST_NORMAL, IDP_TEST_MISSING, IDP_TEST_PRESSED, IDP_TEST_DISABLED);
    for (int slot = 0; slot < 4; ++slot)
      empty[slot] = D().a.m_images[slot].IsNull();
  });
  EXPECT_FALSE(empty[0]);
  EXPECT_FALSE(empty[1]);
  EXPECT_TRUE(empty[2]) << "the hover slot";
  EXPECT_FALSE(empty[3]);
  // An empty slot draws nothing: hovering shows the captured background.
  PointAtA();
  // The hover state is still set even though there is no image for it. There is no fall-back to
  // the normal image here, unlike for an empty disabled slot.
  EXPECT_TRUE(Hover());
  EXPECT_TRUE(SoonShows(A(), kFirstBackground));
}

}  // namespace
