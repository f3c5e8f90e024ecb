// The user-centre window through the real DLL: its own thread, its buttons as
// the screen shows them, its closing notice to the host, and the login windows
// that its Bind button opens.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "dll_test_support.h"
#include "ui_support/ui_test_support.h"
#include "velmora_sdk_ui.h"

using uitest::Rgb;

namespace {

// The windows are found by this title: Open compares the list before and after its call, and
// TearDown closes whatever still carries it.
const wchar_t kTitle[] = L"UserCenter";
const int kFacebookId = 1001;
const int kBindId = 1004;
const UINT kFacebookArtworkId = 1036;
const Rgb kBindNormal{36, 128, 237};
const Rgb kBindHover{9, 89, 185};
const Rgb kLogoBlue{24, 119, 242};
// Upper limit for one wait, in milliseconds. The waits return as soon as their condition holds, so
// a large value costs time only when something fails.
const DWORD kEngineWaitMs = 15000;

// A host object that notes every call and ends nobody's life.
class RecordingCallback : public sdk_ui_callback {
 public:
  // Runs on whichever thread the library calls from while the test thread reads the results, hence
  // the atomics. With no window in watched, windowGoneAtClose stays false.
  void on_close(int code) override {
    closeCode = code;
    closeThread = ::GetCurrentThreadId();
    const HWND window = watched;
    windowGoneAtClose = window != nullptr && !::IsWindow(window);
    // Counted last, so a reader that sees the new count also sees the code, the thread and the
    // window state stored above.
    ++closeCount;
  }
  void on_event(const wchar_t*, const wchar_t*) override { ++otherCalls; }
  void on_js_call(browser_callback_message* message) override {
    ++otherCalls;
    // Counting adds to the base class's handling and does not replace it, so the message still
    // goes on to the base.
    sdk_ui_callback::on_js_call(message);
  }
  void on_js_send(browser_callback_message* message) override {
    ++otherCalls;
    sdk_ui_callback::on_js_send(message);
  }

  std::atomic<HWND> watched{nullptr};  // the window whose end is awaited
  std::atomic<int> closeCount{0};
  // Starts at -1 so that the 0 expected from a close cannot be mistaken for a value that was never
  // written.
  std::atomic<int> closeCode{-1};
  std::atomic<DWORD> closeThread{0};
  std::atomic<bool> windowGoneAtClose{false};
  std::atomic<int> otherCalls{0};
};

std::string Describe(const std::map<std::string, int>& live) {
  std::ostringstream text;
  for (const auto& entry : live)
    text << entry.first << "=" << entry.second << " ";
  return text.str();
}

// BM_GETSTATE also reports focus and other state bits, so the result is masked; a button that
// merely has the focus is not pushed.
bool Pushed(HWND button) { return (::SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

// The structure's size must be filled in or the call fails. Null means that no window of the
// thread holds the mouse capture, or that the thread could not be queried.
HWND CaptureOfThread(DWORD threadId) {
  GUITHREADINFO info = {sizeof(info)};
  return ::GetGUIThreadInfo(threadId, &info) ? info.hwndCapture : nullptr;
}

// Sends to a window of another thread and waits for its handling.
bool SendAndWait(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  // The handler's own answer lands in result and is dropped. The return value says only whether
  // the message was handled in time, so a handler that answers 0 still counts as success.
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, kEngineWaitMs, &result) != 0;
}

// Top-left of a child in its parent's client coordinates.
POINT PositionInParent(HWND child) {
  RECT rc;
  ::GetWindowRect(child, &rc);
  // GetWindowRect gives screen coordinates, so the corner has to be converted before it can be
  // compared with a template position.
  POINT pt = {rc.left, rc.top};
  ::ScreenToClient(::GetParent(child), &pt);
  return pt;
}

POINT TemplatePoint(HWND dialog, int x, int y) {
  // MapDialogRect turns dialog units into pixels by the dialog's own font, so the expected
  // positions hold at any font size or scaling. Only the left and top of the rectangle carry a
  // value.
  RECT rc = {x, y, 0, 0};
  ::MapDialogRect(dialog, &rc);
  return POINT{rc.left, rc.top};
}

// The Facebook artwork as the library's resource holds it, decoded apart from
// the library: straight (not premultiplied) ARGB.
struct Artwork {
  // Width and height stay 0 when decoding fails. Pixels are stored row by row without padding, so
  // with a width of 154 the point (27,40) is element 40 * 154 + 27 = 6187. Alpha and Colour do not
  // check their arguments; callers must stay inside the picture.
  int width = 0;
  int height = 0;
  std::vector<Gdiplus::ARGB> pixels;
  int Alpha(int x, int y) const { return (pixels[static_cast<size_t>(y) * width + x] >> 24) & 0xFF; }
  Rgb Colour(int x, int y) const {
    const Gdiplus::ARGB p = pixels[static_cast<size_t>(y) * width + x];
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF)};
  }
};

// Copies the PNG resource into a memory stream and lets GDI+ decode it, so the expected pixels do
// not depend on the library's drawing code. A failure gives an Artwork with no pixels, which the
// caller notices by its size.
Artwork DecodeLibraryPng(UINT id) {
  Artwork art;
  HMODULE module = LibraryModule();
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (found == nullptr)
    return art;
  const DWORD size = ::SizeofResource(module, found);
  const void* data = ::LockResource(::LoadResource(module, found));
  // A stream over global memory needs a movable block, and resource data is not one, so the bytes
  // are copied.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(::GlobalLock(block), data, size);
  ::GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, which frees it on its last Release; it must not be freed
  // here as well.
  if (::CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK)
    return art;

  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  {
    // The inner scope destroys the bitmap before the stream is released and before
    // GdiplusShutdown, since no GDI+ object may outlive the shutdown.
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() == Gdiplus::Ok) {
      art.width = static_cast<int>(bitmap.GetWidth());
      art.height = static_cast<int>(bitmap.GetHeight());
      Gdiplus::Rect rect(0, 0, art.width, art.height);
      Gdiplus::BitmapData bits;
      // Asking for 32bppARGB makes GDI+ convert whatever format the PNG has, so each pixel arrives
      // as one value with straight alpha.
      if (bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &bits) == Gdiplus::Ok) {
        for (int y = 0; y < art.height; ++y) {
          // Rows are reached through Stride, which can be larger than the row's pixels and can be
          // negative; the signed offset allows for both.
          const Gdiplus::ARGB* row = reinterpret_cast<const Gdiplus::ARGB*>(
              static_cast<const BYTE*>(bits.Scan0) + static_cast<ptrdiff_t>(y) * bits.Stride);
          art.pixels.insert(art.pixels.end(), row, row + art.width);
        }
        bitmap.UnlockBits(&bits);
      }
    }
  }
  stream->Release();
  Gdiplus::GdiplusShutdown(token);
  return art;
}

class UserCentre : public ::testing::Test {
 protected:
  void SetUp() override {
    ceftest::Reset();
    // A pointer left over the place where Bind appears would give it the hover colour, and Open
    // waits for the normal one.
    uitest::MovePointerTo(uitest::ParkingPoint());
  }

  void TearDown() override {
    // A failed ASSERT between press and release leaves the test early. The button is let go here,
    // before any window closes, so that the next test does not start with it held down.
    if (leftHeld_)
      uitest::ReleaseLeft();
    uitest::MovePointerTo(uitest::ParkingPoint());
    for (HWND window : uitest::TopLevelWindows(kTitle))
      EXPECT_TRUE(CloseAndWait(window)) << "a user centre did not close";
    // The ids are noted while the browsers are still listed, because a closed one drops out of
    // Browsers() and could not be waited for by then.
    std::vector<int> ids;
    for (const ceftest::BrowserInfo& browser : ceftest::Browsers()) {
      ids.push_back(browser.id);
      if (::IsWindow(browser.parent)) {
        EXPECT_TRUE(CloseAndWait(browser.parent)) << "a login window did not close";
      }
    }
    for (int id : ids)
      EXPECT_TRUE(ceftest::WaitForBrowserClosed(id, kEngineWaitMs)) << "browser " << id;
    // The count of live objects means something only after the stop; until then the running engine
    // may rightly hold some.
    cef_main_process_shutdown();
    EXPECT_EQ(ceftest::LiveObjectTotal(), 0) << Describe(ceftest::LiveObjects());
    ceftest::Reset();
  }

  // Opens one more user centre; returns its window once it shows its Bind
  // button painted, or null.
  HWND Open(sdk_ui_callback* callback) {
    // Windows already open share the title, so the new one is recognised by its absence from this
    // list. That lets a test hold two at once.
    const std::vector<HWND> before = uitest::TopLevelWindows(kTitle);
    show_user_center(callback);
    HWND opened = nullptr;
    uitest::WaitUntil([&] {
      for (HWND window : uitest::TopLevelWindows(kTitle)) {
        bool known = false;
        for (HWND old : before)
          known = known || old == window;
        if (!known && ::IsWindowVisible(window)) {
          opened = window;
          return true;
        }
      }
      return false;
    });
    if (opened == nullptr)
      return nullptr;
    // Being visible does not mean being painted. Pixel (1,1) lies in the flat border away from the
    // caption, so its colour shows that the button has drawn itself.
    HWND bind = ::GetDlgItem(opened, kBindId);
    if (!uitest::WaitUntil([&] { return uitest::PixelAt(bind, 1, 1) == kBindNormal; }))
      return nullptr;
    return opened;
  }

  static bool CloseAndWait(HWND window) {
    // The watch is set up before the close is posted: afterwards the window may be gone, and its
    // thread could no longer be looked up from it.
    uitest::ThreadWatch thread(uitest::WindowThread(window));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return thread.WaitForEnd(kEngineWaitMs);
  }

  void PressLeft() {
    // Set before the press, so that TearDown lets go even if the test ends right after it.
    leftHeld_ = true;
    uitest::PressLeft();
  }
  void ReleaseLeft() {
    leftHeld_ = false;
    uitest::ReleaseLeft();
  }

  // Bind as the screen shows it: its flat colour at the edges and the dark
  // caption in the middle.
  static ::testing::AssertionResult BindShows(HWND bind, const Rgb& colour) {
    // Works on one capture, so the edge colours and the caption box belong to the same moment. The
    // message gives the first mismatch, or the caption box on success.
    const uitest::Capture shown = uitest::CaptureClient(bind);
    if (shown.width != 72 || shown.height != 40)
      return ::testing::AssertionFailure() << "Bind is " << shown.width << "x" << shown.height;
    // The four corners and the middles of the four sides, one or two pixels inside a 72x40 client
    // area whose last pixel is (71,39).
    const POINT edges[] = {{1, 1}, {70, 1}, {1, 38}, {70, 38}, {36, 2}, {36, 37}, {2, 20}, {69, 20}};
    for (const POINT& p : edges)
      if (shown.At(p.x, p.y) != colour)
        return ::testing::AssertionFailure()
               << "at (" << p.x << "," << p.y << ") " << shown.At(p.x, p.y) << ", not " << colour;
    // The limits start inside out, so the first dark pixel sets all four. If there is none, right
    // stays -1, which is the test for a missing caption.
    int left = shown.width, right = -1, top = shown.height, bottom = -1, darkest = 255;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const Rgb& c = shown.At(x, y);
        // A pixel is dark only if all three channels are below 100. The button's own colours do
        // not qualify: the normal one has blue 237 and the hover one 185.
        const int brightest = std::max(c.r, std::max(c.g, c.b));
        if (brightest >= 100)
          continue;
        darkest = std::min(darkest, brightest);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0)
      return ::testing::AssertionFailure() << "no caption pixels";
    std::ostringstream box;
    box << "caption box x " << left << ".." << right << ", y " << top << ".." << bottom
        << ", darkest " << darkest;
    if (darkest > 60)
      return ::testing::AssertionFailure() << "the caption is not black: " << box.str();
    // Centred in the item rectangle raised by one pixel: (-1..40) has its middle at 19.5.
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    // Allows about three pixels either way for font differences. A box of x 22..49 and y 14..25
    // has its centre at (35.5, 19.5) and passes. The least width and height keep a few stray dark
    // pixels from passing as a caption.
    if (cx < 33 || cx > 39 || cy < 16 || cy > 22 || right - left < 8 || bottom - top < 4)
      return ::testing::AssertionFailure() << "not centred: " << box.str();
    return ::testing::AssertionSuccess() << box.str();
  }
  static ::testing::AssertionResult BindSoonShows(HWND bind, const Rgb& colour) {
    if (uitest::WaitUntil([&] { return static_cast<bool>(BindShows(bind, colour)); }, 3000))
      return ::testing::AssertionSuccess();
    // Looks once more after the time is up, because the polling kept only yes or no and the
    // failure text has to say what was seen.
    return BindShows(bind, colour);
  }

  bool leftHeld_ = false;
  // Host objects outlive the windows, which TearDown may be the one to close.
  RecordingCallback host_;
  RecordingCallback otherHost_;
};

TEST_F(UserCentre, OpensOnAThreadOfItsOwnWithItsTwoButtonsSized) {
  RecordingCallback& host = host_;
  HWND uc = Open(&host);
  ASSERT_NE(uc, nullptr) << "no UserCenter window of this process appeared";
  EXPECT_NE(uitest::WindowThread(uc), ::GetCurrentThreadId());
  EXPECT_FALSE(ceftest::IsRunning()) << "the user centre needs no engine";

  HWND bind = ::GetDlgItem(uc, kBindId);
  HWND facebook = ::GetDlgItem(uc, kFacebookId);
  ASSERT_NE(bind, nullptr);
  ASSERT_NE(facebook, nullptr);
  EXPECT_EQ(uitest::ClientSize(bind).cx, 72);
  EXPECT_EQ(uitest::ClientSize(bind).cy, 40);
  EXPECT_EQ(uitest::ClientSize(facebook).cx, 160);
  EXPECT_EQ(uitest::ClientSize(facebook).cy, 40);
  // Resized in place: the template's positions.
  const POINT bindAt = TemplatePoint(uc, 157, 47);
  const POINT facebookAt = TemplatePoint(uc, 48, 41);
  EXPECT_EQ(PositionInParent(bind).x, bindAt.x);
  EXPECT_EQ(PositionInParent(bind).y, bindAt.y);
  EXPECT_EQ(PositionInParent(facebook).x, facebookAt.x);
  EXPECT_EQ(PositionInParent(facebook).y, facebookAt.y);
  // The button type is a number in the low style bits, not a flag of its own, so it is masked out
  // and compared whole.
  EXPECT_EQ(::GetWindowLongW(bind, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(::GetWindowLongW(facebook, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(host.closeCount, 0);
  EXPECT_EQ(host.otherCalls, 0);
}

// Walks through normal, hovered, pressed and left while pressed. Pressed has the same colour as
// normal, so the hover step in between is what proves that the press repaints.
TEST_F(UserCentre, BindShowsTheFlatColourOfItsStateUnderACentredDarkCaption) {
  HWND uc = Open(nullptr);
  ASSERT_NE(uc, nullptr);
  HWND bind = ::GetDlgItem(uc, kBindId);
  EXPECT_TRUE(BindShows(bind, kBindNormal));

  ASSERT_TRUE(uitest::MovePointerOnto(bind, uitest::Centre(bind)));
  EXPECT_TRUE(BindSoonShows(bind, kBindHover)) << "hovered";

  PressLeft();
  ASSERT_TRUE(uitest::WaitUntil([&] { return Pushed(bind); }));
  EXPECT_TRUE(BindSoonShows(bind, kBindNormal)) << "hovered and pressed";

  // Off the button before letting go, so that nothing is clicked; the
  // pressed button holds the capture, so the move is its.
  ASSERT_TRUE(uitest::MovePointerOnto(bind, uitest::ScreenPoint(uc, 4, 4)));
  ASSERT_TRUE(uitest::WaitUntil([&] { return !Pushed(bind); }));
  EXPECT_TRUE(BindSoonShows(bind, kBindNormal)) << "left while pressed";
  const DWORD thread = uitest::WindowThread(uc);
  ReleaseLeft();
  // The button gives up the capture when it handles the release. Waiting for that keeps the engine
  // check below from running before a wrong click could have had its effect.
  ASSERT_TRUE(uitest::WaitUntil([&] { return CaptureOfThread(thread) == nullptr; }));
  EXPECT_FALSE(ceftest::IsRunning()) << "the release outside clicked Bind";
}

TEST_F(UserCentre, FacebookBlendsItsArtworkOverTheBackgroundCutAt160x40) {
  HWND uc = Open(nullptr);
  ASSERT_NE(uc, nullptr);
  HWND facebook = ::GetDlgItem(uc, kFacebookId);
  const Artwork art = DecodeLibraryPng(kFacebookArtworkId);
  ASSERT_EQ(art.width, 154);
  ASSERT_EQ(art.height, 55);
  // Taken from a corner of the dialog that no button covers.
  const Rgb background = uitest::PixelAt(uc, 4, 4);
  // If the background were the logo's blue, opaque, blended and clear pixels would all look alike
  // and the comparisons would prove nothing.
  ASSERT_NE(background, kLogoBlue);
  const uitest::Capture shown = uitest::CaptureClient(facebook);
  ASSERT_EQ(shown.width, 160);
  ASSERT_EQ(shown.height, 40);

  // Counted so that the loop cannot pass by finding no pixel of a kind.
  int edges = 0, opaque = 0, clear = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < art.width; ++x) {
      const int a = art.Alpha(x, y);
      const Rgb seen = shown.At(x, y);
      if (a == 0) {
        ++clear;
        EXPECT_EQ(seen, background) << "transparent artwork at (" << x << "," << y << ")";
      } else if (art.Colour(x, y) == kLogoBlue) {
        if (a == 255) {
          ++opaque;
          EXPECT_EQ(seen, kLogoBlue) << "opaque logo at (" << x << "," << y << ")";
        } else if (a >= 48 && a <= 208) {
          ++edges;
          // The usual source-over mix. With alpha 128 and a background red of 240, red becomes (24
          // * 128 + 240 * 127) / 255 = 131. The tolerance of 3 allows for different rounding, and
          // the alpha limits keep to pixels that differ clearly from both ends.
          const Rgb blended{(kLogoBlue.r * a + background.r * (255 - a)) / 255,
                            (kLogoBlue.g * a + background.g * (255 - a)) / 255,
                            (kLogoBlue.b * a + background.b * (255 - a)) / 255};
          EXPECT_TRUE(uitest::Between(seen, kLogoBlue, background))
              << seen << " at (" << x << "," << y << ") alpha " << a << " over " << background;
          EXPECT_TRUE(uitest::Near(seen, blended, 3))
              << seen << " at (" << x << "," << y << ") alpha " << a << " for " << blended;
        }
      }
    }
  }
  EXPECT_GT(edges, 0) << "no soft edge pixel in the visible rows";
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);
  // The 6-pixel strip right of the artwork.
  for (int y = 0; y < 40; ++y)
    for (int x = art.width; x < 160; ++x)
      EXPECT_EQ(shown.At(x, y), background) << "strip at (" << x << "," << y << ")";
  // Cut after row 40: right under the button, where the logo goes on, the dialog shows.
  const POINT at = PositionInParent(facebook);
  // The artwork is 55 rows high and opaque here, so seeing the background just below the button
  // means the picture was cut and not that it was transparent.
  ASSERT_EQ(art.Alpha(27, 40), 255);
  EXPECT_EQ(uitest::PixelAt(uc, at.x + 27, at.y + 40), background);
}

TEST_F(UserCentre, FacebookDoesNothingWhenClicked) {
  RecordingCallback& host = host_;
  HWND uc = Open(&host);
  ASSERT_NE(uc, nullptr);
  // BM_CLICK is sent, so the dialog has handled the resulting command by the time this returns and
  // the checks can follow at once.
  ASSERT_TRUE(SendAndWait(::GetDlgItem(uc, kFacebookId), BM_CLICK));
  EXPECT_TRUE(::IsWindowVisible(uc));
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::CreatedBrowserCount(), 0);
  EXPECT_EQ(host.closeCount + host.otherCalls, 0);
}

TEST_F(UserCentre, TwoWindowsAtOnceCloseIndependently) {
  RecordingCallback& first = host_;
  RecordingCallback& second = otherHost_;
  HWND one = Open(&first);
  HWND two = Open(&second);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_NE(uitest::WindowThread(one), uitest::WindowThread(two));

  ASSERT_TRUE(CloseAndWait(one));
  EXPECT_EQ(first.closeCount, 1);
  EXPECT_EQ(second.closeCount, 0);
  EXPECT_TRUE(::IsWindowVisible(two));
  // WM_NULL has no effect, but it is answered only if the window's thread still handles messages.
  EXPECT_TRUE(SendAndWait(two, WM_NULL)) << "the other window stopped answering";

  ASSERT_TRUE(CloseAndWait(two));
  EXPECT_EQ(first.closeCount, 1);
  EXPECT_EQ(second.closeCount, 1);
  EXPECT_TRUE(uitest::TopLevelWindows(kTitle).empty());
}

TEST_F(UserCentre, ANullCallbackOpensAndCloses) {
  HWND uc = Open(nullptr);
  ASSERT_NE(uc, nullptr);
  ASSERT_TRUE(CloseAndWait(uc));
  EXPECT_FALSE(::IsWindow(uc));
}

// One way for a user to close the window. The name becomes part of the test's name, so it may hold
// only letters and digits.
struct CloseRoad {
  const char* name;
  void (*close)(HWND window);
};

class UserCentreClosing : public UserCentre, public ::testing::WithParamInterface<CloseRoad> {};

TEST_P(UserCentreClosing, TellsTheHostOnceOnTheWindowsThreadAfterTheWindowIsGone) {
  RecordingCallback& host = host_;
  HWND uc = Open(&host);
  ASSERT_NE(uc, nullptr);
  // Has to be set before the close, since on_close reads it to find out whether the window still
  // exists.
  host.watched = uc;
  const DWORD windowThread = uitest::WindowThread(uc);
  uitest::ThreadWatch thread(windowThread);
  GetParam().close(uc);
  // Once the thread has ended it can make no further call, so the counts below are final and a
  // second notice would be seen.
  ASSERT_TRUE(thread.WaitForEnd()) << "the window's thread did not end";
  EXPECT_EQ(host.closeCount, 1);
  EXPECT_EQ(host.closeCode, 0);
  EXPECT_EQ(host.closeThread, windowThread);
  EXPECT_TRUE(host.windowGoneAtClose);
  EXPECT_EQ(host.otherCalls, 0);
}

void PostClose(HWND window) { ::PostMessageW(window, WM_CLOSE, 0, 0); }
// Posts to the control with the focus, as a real key press would arrive, or to the window itself
// if there is none. Posting matters: a dialog's keyboard handling acts on messages taken from the
// queue, which sent ones bypass.
void PressEscape(HWND window) {
  GUITHREADINFO info = {sizeof(info)};
  HWND target = window;
  if (::GetGUIThreadInfo(uitest::WindowThread(window), &info) && info.hwndFocus != nullptr)
    target = info.hwndFocus;
  ::PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  ::PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

INSTANTIATE_TEST_SUITE_P(Roads, UserCentreClosing,
                         ::testing::Values(CloseRoad{"CloseMessage", PostClose},
                                           CloseRoad{"Escape", PressEscape}),
                         [](const ::testing::TestParamInfo<CloseRoad>& info) { return info.param.name; });

// A page call in a browser, answered (or not) within the wait.
::testing::AssertionResult PageCallIsAnsweredEmpty(int browserId, const std::wstring& tag) {
  // The tag names the page function that receives the answer. Each caller passes a tag of its own,
  // so an answer to an earlier call is not counted for a later one.
  const ceftest::NativeCallResult call = ceftest::CallNative(
      browserId, ceftest::kMainFrame, L"js_call_native",
      {ceftest::TestValue::String(L"getBindState"), ceftest::TestValue::Function(tag),
       ceftest::TestValue::String(L"x"), ceftest::TestValue::String(L"y"),
       ceftest::TestValue::String(L"")});
  if (!call.ran)
    return ::testing::AssertionFailure() << "the native call did not run in browser " << browserId;
  if (!ceftest::WaitForInvocations(tag, 1))
    return ::testing::AssertionFailure() << "no answer reached the page of browser " << browserId;
  const std::vector<ceftest::Invocation> calls = ceftest::Invocations(tag);
  // Exactly one answer with no strings is accepted; a second call or any argument fails.
  if (calls.size() != 1 || !calls[0].args.empty())
    return ::testing::AssertionFailure() << "answered " << calls.size() << " times, first with "
                                         << (calls.empty() ? 0 : calls[0].args.size()) << " strings";
  return ::testing::AssertionSuccess();
}

TEST_F(UserCentre, BindTwiceOpensTwoLoginWindowsOnTheBindPageThatAnswerPageCallsEmpty) {
  const std::wstring bindPage = VELMORA_BIND_PAGE_URL;
  const std::wstring path = L"/t2/363/6513.html";
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  ASSERT_EQ(bindPage.rfind(L"https://", 0), 0u);
  // Guards the unsigned subtraction below, which would wrap around for an address shorter than the
  // path.
  ASSERT_GT(bindPage.size(), path.size());
  ASSERT_EQ(bindPage.substr(bindPage.size() - path.size()), path);

  RecordingCallback& host = host_;
  HWND uc = Open(&host);
  ASSERT_NE(uc, nullptr);
  HWND bind = ::GetDlgItem(uc, kBindId);
  ASSERT_FALSE(ceftest::IsRunning());
  ASSERT_TRUE(SendAndWait(bind, BM_CLICK));
  ASSERT_TRUE(SendAndWait(bind, BM_CLICK));
  ASSERT_TRUE(ceftest::WaitForBrowsersCreated(2, kEngineWaitMs));

  // Two clicks, one engine start: the second login window joins the engine that the first one
  // started.
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_EQ(ceftest::LastSettings().locale, L"en_gb");
  const std::vector<ceftest::BrowserInfo> browsers = ceftest::Browsers();
  ASSERT_EQ(browsers.size(), 2u);
  for (const ceftest::BrowserInfo& browser : browsers) {
    EXPECT_EQ(browser.url, bindPage);
    DWORD pid = 0;
    const DWORD thread = ::GetWindowThreadProcessId(browser.parent, &pid);
    EXPECT_EQ(pid, ::GetCurrentProcessId());
    EXPECT_EQ(::GetAncestor(browser.parent, GA_ROOT), browser.parent) << "a top-level login window";
    EXPECT_NE(browser.parent, uc);
    EXPECT_NE(thread, uitest::WindowThread(uc));
  }
  EXPECT_NE(browsers[0].parent, browsers[1].parent);
  EXPECT_NE(uitest::WindowThread(browsers[0].parent), uitest::WindowThread(browsers[1].parent));

  EXPECT_TRUE(PageCallIsAnsweredEmpty(browsers[0].id, L"first"));
  EXPECT_TRUE(PageCallIsAnsweredEmpty(browsers[1].id, L"second"));

  // One login window closed: the shared object still serves the other.
  ASSERT_TRUE(CloseAndWait(browsers[0].parent));
  EXPECT_TRUE(ceftest::WaitForBrowserClosed(browsers[0].id, kEngineWaitMs));
  EXPECT_TRUE(PageCallIsAnsweredEmpty(browsers[1].id, L"second-again"));

  // ... and the user centre, whose next Bind opens one more.
  EXPECT_TRUE(::IsWindowVisible(uc));
  ASSERT_TRUE(SendAndWait(bind, BM_CLICK));
  ASSERT_TRUE(ceftest::WaitForBrowsersCreated(3, kEngineWaitMs));
  const std::vector<ceftest::BrowserInfo> now = ceftest::Browsers();
  // Three were created and one has closed, so two are still listed.
  ASSERT_EQ(now.size(), 2u);
  EXPECT_TRUE(PageCallIsAnsweredEmpty(now.back().id, L"third"));
  EXPECT_EQ(ceftest::Counts().initialize, 1);

  // The host's own object is not the login windows'.
  EXPECT_EQ(host.closeCount, 0);
  EXPECT_EQ(host.otherCalls, 0);
}

// Failed engine checks are recorded rather than fatal while it lives, so a
// test can report them.
struct RecordedChecks {
  // The destructor makes checks fatal again even when an ASSERT leaves the test early, and it does
  // so before TearDown runs.
  RecordedChecks() { ceftest::SetChecksFatal(false); }
  ~RecordedChecks() { ceftest::SetChecksFatal(true); }
};

// The host's stop from a thread of its own: the engine is stopped on the
// thread that started it, which has ended, and no engine check failed.
::testing::AssertionResult StopsFromAThreadOfItsOwn(int startsSoFar) {
  // The count passed in is the total since the last reset, so starts and stops must both equal it:
  // 1 after the first round, 2 after the second. The time limit turns a stop that hangs into a
  // reported failure.
  if (!RunOnThreadOfItsOwn([] { cef_main_process_shutdown(); }, kEngineWaitMs))
    return ::testing::AssertionFailure() << "cef_main_process_shutdown did not return";
  const DWORD starter = ceftest::LastInitializeThread();
  if (ceftest::IsRunning())
    return ::testing::AssertionFailure() << "the engine still runs";
  // CEF requires initialise and shutdown on the same thread, though the host calls from another
  // one here.
  if (ceftest::LastShutdownThread() != starter)
    return ::testing::AssertionFailure() << "CefShutdown ran on thread " << ceftest::LastShutdownThread()
                                         << ", CefInitialize on " << starter;
  if (!ThreadHasEnded(starter))
    return ::testing::AssertionFailure() << "the engine's thread still runs after the stop";
  const ceftest::CallCounts counts = ceftest::Counts();
  if (counts.initialize != startsSoFar || counts.shutdown != startsSoFar)
    return ::testing::AssertionFailure() << counts.initialize << " starts, " << counts.shutdown
                                         << " stops";
  const std::vector<std::string> checks = ceftest::FailedChecks();
  if (!checks.empty())
    return ::testing::AssertionFailure() << "failed engine check: " << checks[0];
  return ::testing::AssertionSuccess();
}

TEST_F(UserCentre, AnEngineThatBindStartedStopsFromAHostThreadAfterTheWindowsEnded) {
  RecordedChecks recorded;
  HWND uc = Open(&host_);
  ASSERT_NE(uc, nullptr);
  // Noted while the window exists, because its thread cannot be looked up from it after the close.
  const DWORD ucThread = uitest::WindowThread(uc);
  ASSERT_TRUE(SendAndWait(::GetDlgItem(uc, kBindId), BM_CLICK));
  ASSERT_TRUE(ceftest::WaitForBrowsersCreated(1, kEngineWaitMs));
  const ceftest::BrowserInfo login = ceftest::Browsers().at(0);
  ASSERT_TRUE(CloseAndWait(login.parent));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(login.id, kEngineWaitMs));
  ASSERT_TRUE(CloseAndWait(uc));
  ASSERT_TRUE(ThreadHasEnded(ucThread));

  EXPECT_TRUE(StopsFromAThreadOfItsOwn(1));

  // A start and a login window after that work, and stop the same way.
  show_login_browser(&otherHost_, L"https://login.example/", nullptr);
  ASSERT_TRUE(ceftest::WaitForBrowsersCreated(1, kEngineWaitMs));
  EXPECT_TRUE(ceftest::IsRunning());
  const ceftest::BrowserInfo again = ceftest::Browsers().at(0);
  ASSERT_TRUE(CloseAndWait(again.parent));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(again.id, kEngineWaitMs));
  EXPECT_EQ(otherHost_.closeCount, 1);
  EXPECT_TRUE(StopsFromAThreadOfItsOwn(2));
}

}  // namespace
