// The login window through the real DLL: size and style, the close hook,
// the size trace, minimising, the follow timer and every way to close it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "dll_test_support.h"
#include "login_test_support.h"
#include "velmora_sdk_ui.h"

namespace logintest {
namespace {

// Masking with both bits and comparing with the whole mask catches a window that has just one of
// the two boxes.
const LONG_PTR kMinMax = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Template 1000's style and size in dialog units.
const DWORD kTemplateStyle = 0x00C800C8;
const int kTemplateCx = 337;
const int kTemplateCy = 273;

LONG_PTR StyleOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

RECT WindowRectOf(HWND hwnd) {
  RECT r = {};
  GetWindowRect(hwnd, &r);
  return r;
}

// The template's outer size: its dialog units in the dialog's own font,
// framed by the template's style.
SIZE TemplateOuterSize(HWND dialog) {
  RECT r = {0, 0, kTemplateCx, kTemplateCy};
  // Converts dialog units to pixels in place, by quarters of the font's average character width
  // and eighths of its height. With a 6 by 13 pixel font, 337 by 273 units come to roughly 506 by
  // 444 pixels.
  MapDialogRect(dialog, &r);
  // Grows the rectangle outwards from the client area, so left and top can turn negative. The size
  // is therefore taken as a difference.
  AdjustWindowRectEx(&r, kTemplateStyle, FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Builds the expected caption from the test's own measurements. A client area of 800x600 in a
// window of 816x639 gives ClientRect=800,600,WindowRect=816,639.
std::wstring SizeTrace(HWND dialog) {
  const SIZE client = ClientSize(dialog);
  const SIZE outer = OuterSize(dialog);
  wchar_t text[128];
  swprintf(text, 128, L"ClientRect=%d,%d,WindowRect=%d,%d", static_cast<int>(client.cx),
           static_cast<int>(client.cy), static_cast<int>(outer.cx), static_cast<int>(outer.cy));
  return text;
}

bool Resize(HWND dialog, int width, int height) {
  // Leaves place, z-order and activation alone, so the resize cannot disturb a check on those.
  return SetWindowPos(dialog, nullptr, 0, 0, width, height,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

// ---------------------------------------------------------------------------
// Size and style

struct SizeStyleCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  int width;
  int height;
  bool caption;
  bool min_max_box;
  bool given_size;  // false: the template's size
};

// GoogleTest finds this overload by argument type and prints the name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const SizeStyleCase& c, std::ostream* os) { *os << c.name; }

class LoginWindowSizeStyle : public LoginTest,
                             public ::testing::WithParamInterface<SizeStyleCase> {};

TEST_P(LoginWindowSizeStyle, FollowsTheHostsFields) {
  const SizeStyleCase& c = GetParam();
  // A window of a default object shows the template's size, place and bits.
  RecordingHost& reference = NewHost();
  // The reference window stays open beside the one under test, so size, place and style bits can
  // be compared directly, whatever the screen and font.
  LoginWindow ref;
  ASSERT_TRUE(Open(reference, &ref));

  RecordingHost& host = NewHost();
  // The fields are filled in before Open, because the window takes its size and style from them
  // while it is being created.
  host.width = c.width;
  host.height = c.height;
  host.caption = c.caption;
  host.min_max_box = c.min_max_box;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));

  const RECT rect = WindowRectOf(w.dialog);
  const RECT refRect = WindowRectOf(ref.dialog);
  const SIZE outer = OuterSize(w.dialog);
  if (c.given_size) {
    EXPECT_EQ(outer.cx, c.width);
    EXPECT_EQ(outer.cy, c.height);
  } else {
    EXPECT_EQ(outer.cx, refRect.right - refRect.left);
    EXPECT_EQ(outer.cy, refRect.bottom - refRect.top);
  }
  // The place has to match the reference even when the size was given: width and height change the
  // extent and not the top left corner.
  EXPECT_EQ(rect.left, refRect.left);
  EXPECT_EQ(rect.top, refRect.top);

  const LONG_PTR style = StyleOf(w.dialog);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the result is compared with the
  // full mask. A border alone would not pass as a caption.
  EXPECT_EQ(style & WS_CAPTION, c.caption ? WS_CAPTION : 0) << std::hex << style;
  EXPECT_EQ(style & kMinMax, c.min_max_box ? kMinMax : 0) << std::hex << style;
  // Every other bit is the template's.
  const LONG_PTR others = ~(static_cast<LONG_PTR>(WS_CAPTION) | kMinMax | WS_VISIBLE);
  // WS_VISIBLE is left out of the comparison because the two windows may not have been shown yet
  // at the moment they are read.
  EXPECT_EQ(style & others, StyleOf(ref.dialog) & others) << std::hex << style;

  // The browser fills the client area of the final frame.
  const SIZE client = ClientSize(w.dialog);
  // Open returns when the browser exists, which may be before its window has its final size, so
  // the size is polled.
  EXPECT_TRUE(WaitUntil([&] {
    const SIZE b = OuterSize(w.browser_window);
    return b.cx == client.cx && b.cy == client.cy;
  }));
}

// A given size takes effect when width and height are both positive. 800 by 0 falls back to the
// template for both, so the window does not keep the 800; the same goes for 0 by 600 and -800 by
// 600.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginWindowSizeStyle,
    ::testing::Values(SizeStyleCase{"Size800x600", 800, 600, false, false, true},
                      SizeStyleCase{"HeightZero", 800, 0, false, false, false},
                      SizeStyleCase{"WidthZero", 0, 600, false, false, false},
                      SizeStyleCase{"NegativeWidth", -800, 600, false, false, false},
                      SizeStyleCase{"CaptionOnly", 0, 0, true, false, false},
                      SizeStyleCase{"CaptionAndMinMax", 640, 480, true, true, true},
                      SizeStyleCase{"MinMaxWithoutCaption", 0, 0, false, true, false}),
    [](const ::testing::TestParamInfo<SizeStyleCase>& info) { return info.param.name; });

TEST_F(LoginTest, ADefaultObjectGetsTheTemplatesSizeWithoutCaptionOrBoxes) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // Computed from the dialog units and not from a second window, so this test pins down the
  // reference that the table tests above compare with.
  const SIZE expected = TemplateOuterSize(w.dialog);
  const SIZE outer = OuterSize(w.dialog);
  EXPECT_EQ(outer.cx, expected.cx);
  EXPECT_EQ(outer.cy, expected.cy);
  EXPECT_EQ(StyleOf(w.dialog) & (WS_CAPTION | kMinMax), 0);
  // The system menu bit remains although caption and boxes are gone.
  EXPECT_NE(StyleOf(w.dialog) & WS_SYSMENU, 0);
  // No caption text but the size trace ever sets one.
  EXPECT_EQ(WindowText(w.dialog), L"");
}

// ---------------------------------------------------------------------------
// Close hook

void NotTheLibrarysClose(void*, const wchar_t*, void*) {}

TEST_F(LoginTest, TheCloseHookIsWrittenAtInitWhateverTheOtherFieldsHold) {
  RecordingHost& first = NewHost();
  // Placeholder values that the library has to overwrite. The address is never followed; it just
  // has to be recognisable if it is still there afterwards.
  first.close_context = reinterpret_cast<void*>(0x1234);
  first.close_function = &NotTheLibrarysClose;
  first.width = 500;
  first.height = 400;
  first.caption = true;
  first.min_max_box = true;
  first.debug_title = true;
  LoginWindow a;
  ASSERT_TRUE(Open(first, &a));
  RecordingHost& second = NewHost();
  LoginWindow b;
  ASSERT_TRUE(Open(second, &b));

  for (RecordingHost* host : {&first, &second}) {
    EXPECT_NE(host->close_context, nullptr);
    EXPECT_NE(host->close_context, reinterpret_cast<void*>(0x1234));
    ASSERT_NE(host->close_function, nullptr);
    EXPECT_NE(host->close_function, &NotTheLibrarysClose);
    HMODULE owner = nullptr;
    // Treats the function pointer as an address inside a module and returns that module. The
    // reference count is left unchanged, so no FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(host->close_function), &owner);
    EXPECT_EQ(owner, LibraryModule()) << "the close function is the library's";
  }
  // The function is shared and the context tells the windows apart, so a host must pass its own
  // context back.
  EXPECT_NE(first.close_context, second.close_context);
  EXPECT_EQ(first.close_function, second.close_function);

  // Each context names its own window.
  ASSERT_TRUE(first.CallClose(L"close"));
  ASSERT_TRUE(first.WaitForClose());
  // Gives a close that had wrongly been posted to the second window time to be handled. Without
  // this, the check that it is still open could pass too early.
  ASSERT_TRUE(DrainPostedMessages(b.dialog));
  EXPECT_FALSE(second.closed());
  EXPECT_TRUE(IsWindow(b.dialog));
}

// ---------------------------------------------------------------------------
// Size trace and minimising

struct TraceCase {
  const char* name;
  bool caption;
  int width;
  int height;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class LoginWindowSizeTrace : public LoginTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(LoginWindowSizeTrace, TheCaptionReadsTheRealSizesAfterAResize) {
  RecordingHost& host = NewHost();
  host.caption = GetParam().caption;
  // Switched on before the window opens; TheTraceSwitchIsReadAtEveryResize covers a change made
  // later.
  host.debug_title = true;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));

  // SetWindowPos on another thread's window returns after its handlers ran.
  ASSERT_TRUE(Resize(w.dialog, GetParam().width, GetParam().height));
  const SIZE outer = OuterSize(w.dialog);
  EXPECT_EQ(outer.cx, GetParam().width);
  EXPECT_EQ(outer.cy, GetParam().height);
  // The expected text is measured after the resize, so a caption holding the requested numbers, or
  // those of an earlier size, would fail unless they equal the real ones.
  EXPECT_EQ(WindowText(w.dialog), SizeTrace(w.dialog));
  const SIZE client = ClientSize(w.dialog);
  const SIZE browser = OuterSize(w.browser_window);
  EXPECT_EQ(browser.cx, client.cx);
  EXPECT_EQ(browser.cy, client.cy);
}

INSTANTIATE_TEST_SUITE_P(Table, LoginWindowSizeTrace,
                         ::testing::Values(TraceCase{"NoCaption700x500", false, 700, 500},
                                           TraceCase{"Caption640x480", true, 640, 480},
                                           TraceCase{"Caption901x333", true, 901, 333}),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                           return info.param.name;
                         });

TEST_F(LoginTest, AClientAreaOf800x600GivesItsTraceWithoutBlanks) {
  RecordingHost& host = NewHost();
  host.caption = true;
  host.debug_title = true;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // Works backwards from the client size: the window's own style and extended style give the frame
  // to add. A frame of 16 by 39 pixels would turn 800x600 into 816x639.
  RECT frame = {0, 0, 800, 600};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(StyleOf(w.dialog)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(w.dialog, GWL_EXSTYLE)));
  ASSERT_TRUE(Resize(w.dialog, frame.right - frame.left, frame.bottom - frame.top));
  const SIZE client = ClientSize(w.dialog);
  // The expected text below has 800,600 written into it, so the test stops here if the frame
  // calculation missed.
  ASSERT_EQ(client.cx, 800);
  ASSERT_EQ(client.cy, 600);
  const SIZE outer = OuterSize(w.dialog);
  // Spelled out without SizeTrace, so a mistake in that helper's format would not go unnoticed.
  EXPECT_EQ(WindowText(w.dialog), L"ClientRect=800,600,WindowRect=" + std::to_wstring(outer.cx) +
                                      L"," + std::to_wstring(outer.cy));
}

TEST_F(LoginTest, TheTraceSwitchIsReadAtEveryResize) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(Resize(w.dialog, 600, 450));
  // With the switch off, the first resize leaves the caption empty, so the text seen later must
  // come from the second one.
  EXPECT_EQ(WindowText(w.dialog), L"");
  host.debug_title = true;
  // Uses a different size on purpose: setting the same size again would bring no size message, and
  // so no new trace.
  ASSERT_TRUE(Resize(w.dialog, 610, 460));
  EXPECT_EQ(WindowText(w.dialog), SizeTrace(w.dialog));
}

TEST_F(LoginTest, ResizesBeforeTheBrowserExistsLeaveTheCaptionAlone) {
  RecordingHost& host = NewHost();
  host.debug_title = true;
  host.header_json = L"{\"X-A\": true}";  // rejected: the window never gets a browser
  LoginWindow w;
  // Open would wait in vain for a browser here, so the window is found through its event instead.
  ASSERT_TRUE(OpenWithoutBrowser(host, &w));
  ASSERT_TRUE(Resize(w.dialog, 640, 480));
  const SIZE outer = OuterSize(w.dialog);
  EXPECT_EQ(outer.cx, 640);
  EXPECT_EQ(outer.cy, 480);
  // The switch is on and the resize did happen, as the size checks show, so the empty caption
  // comes from the missing browser.
  EXPECT_EQ(WindowText(w.dialog), L"");
  EXPECT_EQ(ceftest::CreatedBrowserCount(), 0);
}

TEST_F(LoginTest, MinimisingSizesTheBrowserToNothingAndRestoringSizesItBack) {
  RecordingHost& host = NewHost();
  host.caption = true;
  host.min_max_box = true;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // Waits until the library has shown the window, so that a later show cannot interfere with the
  // minimise below.
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w.dialog) != FALSE; }));

  ShowWindow(w.dialog, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(w.dialog) != FALSE; }));
  EXPECT_TRUE(WaitUntil([&] {
    const SIZE b = OuterSize(w.browser_window);
    return b.cx == 0 && b.cy == 0;
  })) << OuterSize(w.browser_window).cx << "x" << OuterSize(w.browser_window).cy;

  ShowWindow(w.dialog, SW_RESTORE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(w.dialog) == FALSE; }));
  EXPECT_TRUE(WaitUntil([&] {
    const SIZE b = OuterSize(w.browser_window);
    const SIZE c = ClientSize(w.dialog);
    // The test for a positive width keeps this from passing while both sizes are still zero from
    // the minimised state.
    return c.cx > 0 && b.cx == c.cx && b.cy == c.cy;
  }));
}

// ---------------------------------------------------------------------------
// Follow timer (ticks every 60 ms; waits allow 3 s, "never" is watched for
// ten ticks and then proven against a tick that does act)

const DWORD kTicks = 600;

bool Visible(HWND hwnd) { return IsWindowVisible(hwnd) != FALSE; }
// Reads the style bit, which is separate from the z-order: a window can lie above another without
// being topmost.
bool Topmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// True when |upper| comes before |lower| in the top-level z-order.
bool IsAbove(HWND upper, HWND lower) {
  // Walks from the top of the z-order downwards, so whichever window is met first is the higher
  // one. If neither is found the answer is false.
  for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == upper)
      return true;
    if (h == lower)
      return false;
  }
  return false;
}

TEST_F(LoginTest, WithoutAFollowWindowTheTimerDoesNothingUntilTheHostSetsOne) {
  HostWindow follow;
  ASSERT_NE(follow.hwnd(), nullptr);
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));

  // Hidden by the test itself, so if the window becomes visible again, a timer tick has shown it.
  ShowWindow(w.dialog, SW_HIDE);
  ASSERT_TRUE(follow.BringToForeground());
  EXPECT_TRUE(StaysTrue([&] { return !Visible(w.dialog); }, kTicks));

  // The field is read at every tick.
  host.follow_window = follow.hwnd();
  // The same hidden window and foreground host now lead to a show. That proves the ticks were
  // running during the quiet period above, and that the field was what held them back.
  EXPECT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));
}

TEST_F(LoginTest, AForegroundHostShowsTheWindowAboveItAndAMinimisedOneHidesIt) {
  HostWindow follow;
  ASSERT_NE(follow.hwnd(), nullptr);
  RecordingHost& host = NewHost();
  host.follow_window = follow.hwnd();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));

  // Open had already left the window visible, so it is hidden first; otherwise the next wait would
  // pass without any tick having acted.
  ShowWindow(w.dialog, SW_HIDE);
  ASSERT_TRUE(follow.BringToForeground());
  ASSERT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));
  // Polled separately, since the window can be visible before it has been raised.
  EXPECT_TRUE(WaitUntil([&] { return IsAbove(w.dialog, follow.hwnd()); }));

  // Stop the ticks from acting, then look between ticks: raised, not topmost.
  host.follow_window = nullptr;
  // A tick that began before the field was cleared has finished when this returns, so the topmost
  // bit is not read halfway through a raise.
  ASSERT_TRUE(SyncWithWindowThread(w.dialog));
  EXPECT_FALSE(Topmost(w.dialog));
  host.follow_window = follow.hwnd();

  ASSERT_TRUE(follow.Minimise());
  EXPECT_TRUE(WaitUntil([&] { return !Visible(w.dialog); }));
  // Watches ten more ticks while the host stays minimised, in case a later one shows the window
  // again.
  EXPECT_TRUE(StaysTrue([&] { return !Visible(w.dialog); }, kTicks));
}

TEST_F(LoginTest, AHostMinimisedBeforeItWasEverForegroundDoesNotHideTheWindow) {
  HostWindow follow(/*minimised=*/true);
  ASSERT_NE(follow.hwnd(), nullptr);
  ASSERT_TRUE(IsIconic(follow.hwnd()));
  RecordingHost& host = NewHost();
  host.follow_window = follow.hwnd();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));
  // Guards the premise: had the followed window already been in the foreground, hiding the login
  // window would be the expected result.
  ASSERT_NE(GetForegroundWindow(), follow.hwnd());
  EXPECT_TRUE(StaysTrue([&] { return Visible(w.dialog); }, kTicks));

  // Once a tick has found it in the foreground (and raised the window above
  // it), minimising it does hide the window.
  ASSERT_TRUE(follow.BringToForeground());
  // The window was visible all along, so visibility would prove nothing here. Its place above the
  // host shows that a tick has seen the host in the foreground; minimising before that would leave
  // the window showing.
  ASSERT_TRUE(WaitUntil([&] { return IsAbove(w.dialog, follow.hwnd()); }));
  ASSERT_TRUE(follow.Minimise());
  EXPECT_TRUE(WaitUntil([&] { return !Visible(w.dialog); }));
}

// ---------------------------------------------------------------------------
// Closing: every road reaches on_close once, after the window is gone, on
// the dialog thread.

struct CloseRoad {
  // One way to close the window: the action to perform, whether the window needs a caption for it,
  // and whether a page call-back has to run as a result.
  const char* name;
  bool caption;
  std::function<void(const LoginWindow&, RecordingHost&)> close;
  // A page call whose call-back must run with no arguments.
  bool page_call;
};

void PrintTo(const CloseRoad& c, std::ostream* os) { *os << c.name; }

class LoginWindowCloseRoad : public LoginTest, public ::testing::WithParamInterface<CloseRoad> {};

void PageSend(const LoginWindow& w, const wchar_t* function) {
  using ceftest::TestValue;
  // The command travels as the first argument, followed by three empty strings. The ran flag
  // reports that the native function was called, not that the window closed.
  const ceftest::NativeCallResult r = ceftest::CallNative(
      w.browser_id, ceftest::kMainFrame, L"js_send_native",
      {TestValue::String(function), TestValue::String(L""), TestValue::String(L""),
       TestValue::String(L"")});
  EXPECT_TRUE(r.ran);
}

void PageCall(const LoginWindow& w, const wchar_t* function) {
  using ceftest::TestValue;
  // Like PageSend, but with a page function as second argument. Its name, close_cb, is what the
  // test later uses to look up the invocations.
  const ceftest::NativeCallResult r = ceftest::CallNative(
      w.browser_id, ceftest::kMainFrame, L"js_call_native",
      {TestValue::String(function), TestValue::Function(L"close_cb"), TestValue::String(L""),
       TestValue::String(L""), TestValue::String(L"")});
  EXPECT_TRUE(r.ran);
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted so that the message passes through the dialog's message loop, where Escape and Enter
  // are turned into commands. A sent key message would go straight to the window procedure and
  // skip that step.
  EXPECT_TRUE(PostMessageW(hwnd, message, wParam, lParam));
}

TEST_P(LoginWindowCloseRoad, ReachesOnCloseOnceAfterTheWindowIsGone) {
  const CloseRoad& road = GetParam();
  RecordingHost& host = NewHost();
  host.caption = road.caption;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // Fetched while the window is still open and compared later: on_close has to come on the
  // dialog's own thread, not on the engine's UI thread or the test's.
  const DWORD uiThread = UiThreadId();
  ASSERT_NE(uiThread, 0u);
  ASSERT_TRUE(WaitUntil([&] { return Visible(w.dialog); }));

  road.close(w, host);
  ASSERT_TRUE(host.WaitForClose());
  EXPECT_TRUE(ceftest::WaitForBrowserClosed(w.browser_id));

  const std::vector<HostEvent> closes = host.EventsOf(HostEvent::kClose);
  // The exact count matters, because WaitForClose is satisfied by one or more.
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].code, 0);
  // Sampled inside on_close. Open had set the watched window, so false here means destroyed and
  // not merely unset.
  EXPECT_FALSE(closes[0].window_existed) << "on_close came before the window was destroyed";
  EXPECT_FALSE(IsWindow(w.dialog));
  EXPECT_EQ(closes[0].thread, w.dialog_thread);
  EXPECT_NE(closes[0].thread, GetCurrentThreadId());
  EXPECT_NE(closes[0].thread, uiThread);
  // The page's close command never reaches the host.
  EXPECT_EQ(host.CountOf(HostEvent::kJsSend), 0u);
  EXPECT_EQ(host.CountOf(HostEvent::kJsCall), 0u);
  if (road.page_call) {
    ASSERT_TRUE(ceftest::WaitForInvocations(L"close_cb", 1));
    const std::vector<ceftest::Invocation> calls = ceftest::Invocations(L"close_cb");
    // The page's call-back must run exactly once although the window is closing, and without
    // arguments, since the host gave no answer.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args.empty());
  }
  // Nothing more arrives for the window once it is gone.
  ASSERT_TRUE(ceftest::Flush());
  // Counted again after the flush, to catch a second on_close that arrives later than the first.
  EXPECT_EQ(host.CountOf(HostEvent::kClose), 1u);
}

// The page's command and the host's are matched without regard to the case of A to Z, hence the
// differently spelled rows. The two page calls are the rows that expect the call-back.
INSTANTIATE_TEST_SUITE_P(
    Roads, LoginWindowCloseRoad,
    ::testing::Values(
        CloseRoad{"PageSend", false,
                  [](const LoginWindow& w, RecordingHost&) { PageSend(w, L"CloseWindow"); }, false},
        CloseRoad{"PageSendCapitals", false,
                  [](const LoginWindow& w, RecordingHost&) { PageSend(w, L"CLOSEWINDOW"); }, false},
        CloseRoad{"PageCallLowerCase", false,
                  [](const LoginWindow& w, RecordingHost&) { PageCall(w, L"closewindow"); }, true},
        CloseRoad{"PageCall", false,
                  [](const LoginWindow& w, RecordingHost&) { PageCall(w, L"CloseWindow"); }, true},
        CloseRoad{"HostClose", false,
                  [](const LoginWindow&, RecordingHost& h) { EXPECT_TRUE(h.CallClose(L"close")); },
                  false},
        CloseRoad{"HostCloseCapitals", false,
                  [](const LoginWindow&, RecordingHost& h) { EXPECT_TRUE(h.CallClose(L"CLOSE")); },
                  false},
        CloseRoad{"EscapeKey", false,
                  [](const LoginWindow& w, RecordingHost&) {
                    // The dialog's message loop turns Escape into the command IDCANCEL.
                    Post(w.dialog, WM_KEYDOWN, VK_ESCAPE, 0);
                  },
                  false},
        CloseRoad{"CancelCommand", false,
                  [](const LoginWindow& w, RecordingHost&) {
                    // The same command without the key, so the handler is tested apart from the
                    // key translation.
                    Post(w.dialog, WM_COMMAND, IDCANCEL, 0);
                  },
                  false},
        CloseRoad{"CloseMessage", true,
                  [](const LoginWindow& w, RecordingHost&) { Post(w.dialog, WM_CLOSE, 0, 0); },
                  false},
        CloseRoad{"CloseBox", true,
                  [](const LoginWindow& w, RecordingHost&) {
                    // What a click on the close box produces; default handling turns it into
                    // WM_CLOSE.
                    Post(w.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                  },
                  false},
        CloseRoad{"EnterKey", false,
                  [](const LoginWindow& w, RecordingHost&) {
                    // Enter arrives as the command of the default button, or as IDOK when the
                    // dialog has none.
                    Post(w.dialog, WM_KEYDOWN, VK_RETURN, 0);
                  },
                  false},
        CloseRoad{"OkCommand", false,
                  [](const LoginWindow& w, RecordingHost&) { Post(w.dialog, WM_COMMAND, IDOK, 0); },
                  false}),
    [](const ::testing::TestParamInfo<CloseRoad>& info) { return info.param.name; });

TEST_F(LoginTest, CloseCommandsOtherThanCloseDoNothing) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // Hook and context are copied once and used for the whole table: each row has to leave the same
  // window open for the next.
  const sdk_ui_close_function_t close = host.close_function;
  void* const context = host.close_context;
  ASSERT_NE(close, nullptr);

  // The rows vary the text, and in one case the context: a null context is ignored even with the
  // right command. U+017F is the long s, whose capital is S, and U+FF43 is the full-width c, so a
  // comparison using Unicode case or width rules would accept them.
  struct Command {
    void* context;
    const wchar_t* command;
  };
  // Only A to Z fold: look-alikes whose case mapping or width form leads to
  // a Latin letter do not count.
  const Command commands[] = {{context, L"closing"},
                              {context, L""},
                              {context, nullptr},
                              {nullptr, L"close"},
                              {context, L"close "},
                              {context, L"clos"},
                              {context, L"clo\u017Fe"},
                              {context, L"CLO\u017FE"},
                              {context, L"\uFF43lose"},
                              {context, L"\uFF23LOSE"},
                              {context, L"\uFF43\uFF4C\uFF4F\uFF53\uFF45"},
                              {context, L"\uFF23\uFF2C\uFF2F\uFF33\uFF25"}};
  for (const Command& c : commands) {
    // The third argument is an arbitrary non-null value, where CallClose passes null.
    close(c.context, c.command, reinterpret_cast<void*>(0x77));
    // Draining comes before the check because a close may be carried out later from the queue. It
    // fails if the window went away, and the message then gives the row, counted from 0.
    ASSERT_TRUE(DrainPostedMessages(w.dialog)) << "closed by command #" << (&c - commands);
    EXPECT_FALSE(host.closed());
  }
  // The window still answers its host's real command.
  close(context, L"close", nullptr);
  // Shows that the hook was working all the time, so the rows above were refused and not lost.
  EXPECT_TRUE(host.WaitForClose());
}

// ---------------------------------------------------------------------------
// Null callback and the default object

TEST_F(LoginTest, ANullCallbackOpensNoWindow) {
  show_login_browser(nullptr, L"https://login.example/", nullptr);
  // Watched for a while, since a window opened on another thread might appear some time after the
  // call returns.
  EXPECT_TRUE(StaysTrue([] { return LibraryDialogs().empty(); }, kTicks));
  EXPECT_EQ(ceftest::CreatedBrowserCount(), 0);
  EXPECT_TRUE(ceftest::Browsers().empty());
}

// State of the release hook; the object it sees is gone right after.
std::atomic<int> g_releaseCalls{0};
std::atomic<const void*> g_releasedObject{nullptr};
// -1 means that the hook has not run, which keeps that case apart from a hook that ran before any
// deletion and stored 0.
std::atomic<int> g_deletionsBeforeRelease{-1};
std::atomic<HANDLE> g_releaseThread{nullptr};

void RecordRelease(sdk_ui_callback* callback) {
  g_releaseCalls.fetch_add(1);
  g_releasedObject.store(callback);
  // Reads the deletion count while the hook is running, so 0 shows that the object had not yet
  // been freed at that moment.
  g_deletionsBeforeRelease.store(WatchedDeletions());
  HANDLE thread = nullptr;
  // A default object keeps no thread handle as RecordingHost does, so the hook duplicates one for
  // the fixture to wait on.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                  SYNCHRONIZE, FALSE, 0);
  g_releaseThread.store(thread);
}

TEST_F(LoginTest, ADefaultObjectIsServedEndToEndAndDeletesItselfWhenTheWindowCloses) {
  // These globals outlive the test, so they are reset for the case that it is repeated in the same
  // process.
  g_releaseCalls = 0;
  g_releasedObject = nullptr;
  g_deletionsBeforeRelease = -1;
  g_releaseThread = nullptr;

  // Not owned by the fixture. The object deletes itself on close, so the test must neither free it
  // nor put it into hosts_.
  sdk_ui_callback* callback = new sdk_ui_callback;
  callback->on_release = &RecordRelease;
  // Armed before the object is handed over, so a deletion at any later point is seen.
  WatchDeletion(callback);
  show_login_browser(callback, L"https://login.example/", nullptr);
  ASSERT_TRUE(ceftest::WaitForBrowsersCreated(1));
  ASSERT_EQ(ceftest::Browsers().size(), 1u);
  const int browser = ceftest::Browsers()[0].id;
  // Finds the dialog the way Open does, which cannot be used here because it takes a
  // RecordingHost.
  const HWND dialog = GetAncestor(ceftest::BrowserWindow(browser), GA_ROOT);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog, ceftest::BrowserWindow(browser));

  // The template's size, no caption, no boxes.
  const SIZE expected = TemplateOuterSize(dialog);
  EXPECT_EQ(OuterSize(dialog).cx, expected.cx);
  EXPECT_EQ(OuterSize(dialog).cy, expected.cy);
  EXPECT_EQ(StyleOf(dialog) & (WS_CAPTION | kMinMax), 0);
  // No extra request headers.
  ceftest::RequestInit outgoing;
  outgoing.url = L"https://login.example/";
  outgoing.headers = {{L"Accept", L"text/html"}};
  const ceftest::RequestResult request =
      ceftest::MakeRequest(browser, ceftest::kMainFrame, outgoing);
  ASSERT_TRUE(request.ran);
  // The headers must come back exactly as sent, which shows that a default object adds none.
  EXPECT_EQ(request.headers, outgoing.headers);

  // A page call is answered with no strings; a send is taken and released.
  using ceftest::TestValue;
  // Cleared so that the count below covers just the call and the send that follow.
  ceftest::ClearMessageLog();
  ASSERT_TRUE(ceftest::CallNative(browser, ceftest::kMainFrame, L"js_call_native",
                                  {TestValue::String(L"getToken"), TestValue::Function(L"token_cb"),
                                   TestValue::String(L"a"), TestValue::String(L""),
                                   TestValue::String(L"")})
                  .ran);
  ASSERT_TRUE(ceftest::WaitForInvocations(L"token_cb", 1));
  EXPECT_TRUE(ceftest::Invocations(L"token_cb")[0].args.empty());
  ASSERT_TRUE(ceftest::CallNative(browser, ceftest::kMainFrame, L"js_send_native",
                                  {TestValue::String(L"track"), TestValue::String(L"a"),
                                   TestValue::String(L"b"), TestValue::String(L"c")})
                  .ran);
  // The send has no call-back to wait for, so its handling is waited out here before the log is
  // read.
  ASSERT_TRUE(ceftest::Flush());
  const std::vector<ceftest::MessageRecord> log = ceftest::MessageLog();
  int handled = 0;
  for (const ceftest::MessageRecord& m : log)
    if (m.direction == ceftest::MessageRecord::kToBrowser)
      handled += m.delivery == ceftest::MessageRecord::kHandled ? 1 : 0;
  // One handled message for the call and one for the send. Messages in the other direction, such
  // as the answer, are not counted.
  EXPECT_EQ(handled, 2);

  // Close it through its hook; the object is gone after that.
  const sdk_ui_close_function_t close = callback->close_function;
  // Copied out of the object before the close, because the object may be freed at any time once
  // the hook has been called.
  void* const context = callback->close_context;
  ASSERT_NE(close, nullptr);
  close(context, L"close", nullptr);
  ASSERT_TRUE(WaitUntil([] { return WatchedDeletions() != 0; }, 5000));
  EXPECT_EQ(g_releaseCalls.load(), 1);
  // From here on the pointer serves as a mere address to compare; the object behind it is gone.
  EXPECT_EQ(g_releasedObject.load(), static_cast<const void*>(callback));
  EXPECT_EQ(g_deletionsBeforeRelease.load(), 0) << "the hook ran after the object was freed";
  EXPECT_EQ(WatchedDeletions(), 1);
  // The size comes from the sized operator delete. Equal to sizeof, it shows that the block was
  // freed as this very type and through this program's operator.
  EXPECT_EQ(WatchedDeletionSize(), sizeof(sdk_ui_callback));
  // Hands the handle to the fixture, which waits for the thread and closes the handle in TearDown.
  if (g_releaseThread.load() != nullptr)
    AddDialogThread(g_releaseThread.load());
  EXPECT_TRUE(ceftest::WaitForBrowserClosed(browser));
}

}  // namespace
}  // namespace logintest
