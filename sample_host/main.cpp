// A small host of velmora_sdk_ui.dll: starts the engine, opens the login
// window (and the user centre), prints what reaches its callback object and
// closes the windows again.
#include <windows.h>
#include <gdiplus.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "velmora_sdk_ui.h"

namespace {

// Defaults for a run without arguments; wmain keeps one const copy until it returns, so pointers
// taken from these strings with c_str() hold for the whole run.
struct Options {
  bool initOnly = false;
  bool userCenter = false;
  std::wstring url = L"https://login.velmora.example/";
  std::wstring headers = L"{\"X-Sample-Host\": \"1\", \"X-Client-Version\": 3}";
  std::wstring locale = L"en_gb";
  std::wstring screenshotDir;
  DWORD closeAfterMs = 2000;
};

// Manual-reset events: once on_close sets one it stays signalled. A window that closes early,
// while wmain is still pumping without a handle or searching for a dialog, is therefore still seen
// by the later PumpUntil on its event.
HANDLE g_loginClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE g_centerClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);

void Print(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  wchar_t line[2048];
  _vsnwprintf(line, 2047, format, args);
  // _vsnwprintf writes no terminator when the text fills the count, so longer output is cut to
  // 2047 characters and ended here.
  line[2047] = L'\0';
  va_end(args);
  // Console output as UTF-8, whatever the console's code page.
  char utf8[8192];
  // A length of -1 makes the count include the terminating NUL, which is not written out: "ab"
  // gives n = 3 and two bytes go to stdout. A UTF-16 unit needs at most three UTF-8 bytes, so 2048
  // of them fit into 8192.
  const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof(utf8), nullptr, nullptr);
  if (n > 0)
    fwrite(utf8, 1, n - 1, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

// The host's callback object: prints everything and answers calls.
class SampleCallback : public sdk_ui_callback {
 public:
  // Neither the event nor the name is owned or copied; both must outlive the object.
  explicit SampleCallback(HANDLE closed, const wchar_t* name) : closed_(closed), name_(name) {}

  void on_close(int code) override {
    Print(L"[%ls] on_close(%d)", name_, code);
    SetEvent(closed_);
  }
  void on_event(const wchar_t* name, const wchar_t* data) override {
    Print(L"[%ls] on_event(%ls, %ls)", name_, name, data);
  }
  void on_js_call(browser_callback_message* message) override {
    Print(L"[%ls] on_js_call id=%d argc=%d first=%ls", name_, message->callback_id, message->argc,
          message->argc > 0 ? message->argv[0] : L"");
    const wchar_t* answer[] = {L"answered by the sample host"};
    // Answer before releasing, because the message is not to be touched after release. on_js_send
    // gets no answer and only releases.
    message->respond(message, 1, answer);
    message->release(message);
  }
  void on_js_send(browser_callback_message* message) override {
    Print(L"[%ls] on_js_send argc=%d first=%ls", name_, message->argc,
          message->argc > 0 ? message->argv[0] : L"");
    message->release(message);
  }

 private:
  HANDLE closed_;
  const wchar_t* name_;
};

Options ParseOptions(int argc, wchar_t** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // Takes the following argument as the value and moves i past it, so the loop does not read it
    // as an option. With nothing left, out keeps its old value: a trailing --url leaves the
    // default address.
    auto next = [&](std::wstring& out) {
      if (i + 1 < argc)
        out = argv[++i];
    };
    if (arg == L"--init-only") {
      options.initOnly = true;
    } else if (arg == L"--user-center") {
      options.userCenter = true;
    } else if (arg == L"--url") {
      next(options.url);
    } else if (arg == L"--headers") {
      next(options.headers);
    } else if (arg == L"--locale") {
      next(options.locale);
    } else if (arg == L"--screenshot") {
      next(options.screenshotDir);
    } else if (arg == L"--close-after") {
      std::wstring ms;
      next(ms);
      // _wtoi turns text that is not a number into 0, and PumpUntil then returns at once.
      options.closeAfterMs = static_cast<DWORD>(_wtoi(ms.c_str()));
    }
  }
  return options;
}

// Pumps the host window's messages until the handle is signalled or time runs out.
bool PumpUntil(HANDLE handle, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms. A timeout of 0 returns false without looking at the handle.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs)
      return false;
    // With one handle, WAIT_OBJECT_0 means the handle and WAIT_OBJECT_0 + 1 means messages. With
    // none, messages themselves give WAIT_OBJECT_0, hence the null test below. The remaining time
    // cannot underflow, as elapsed is below timeoutMs here.
    const DWORD r = MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE,
                                              timeoutMs - elapsed, QS_ALLINPUT);
    if (handle != nullptr && r == WAIT_OBJECT_0)
      return true;
    MSG msg;
    // Empty the queue completely: the wait wakes for new input only, so a message left behind
    // could sit there until the next one arrives.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// A visible top-level dialog of this process whose caption starts with title
// (and, for an empty title, is not the user centre).
HWND FindDialog(const wchar_t* title, DWORD timeoutMs) {
  struct Search {
    const wchar_t* title;
    HWND found;
  } search = {title, nullptr};
  const DWORD start = GetTickCount();
  for (;;) {
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
          Search* s = reinterpret_cast<Search*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          wchar_t text[256] = L"", cls[64] = L"";
          GetWindowTextW(hwnd, text, 256);
          GetClassNameW(hwnd, cls, 64);
          // #32770 is the window class the system gives to dialogs.
          const bool isDialog = wcscmp(cls, L"#32770") == 0;
          const bool titleMatches = *s->title != L'\0'
                                        ? wcsncmp(text, s->title, wcslen(s->title)) == 0
                                        : wcscmp(text, L"UserCenter") != 0;
          if (pid == GetCurrentProcessId() && isDialog && IsWindowVisible(hwnd) && titleMatches) {
            s->found = hwnd;
            // FALSE ends the enumeration, so the first match is kept.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // Tested after the search, so even a timeout of 0 looks once. Between tries the host pumps for
    // 50 ms, which keeps its own windows responding.
    if (search.found != nullptr || GetTickCount() - start >= timeoutMs)
      return search.found;
    PumpUntil(nullptr, 50);
  }
}

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  if (size == 0)
    return false;
  // GDI+ wants size bytes, more than count structures take, because the strings that MimeType and
  // the other members point to are stored behind them. The buffer must therefore live until the
  // loop is done.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// Writes what the screen shows of a window to a PNG file.
void Screenshot(HWND hwnd, const std::wstring& path) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  // GDI+ must not be given a bitmap that is still selected into a device context, so it is taken
  // out before the image is built.
  SelectObject(mem, old);
  {
    // The inner scope destroys the image before DeleteObject frees the bitmap it was built from.
    Gdiplus::Bitmap image(bmp, nullptr);
    CLSID clsid;
    if (PngEncoder(&clsid) && image.Save(path.c_str(), &clsid, nullptr) == Gdiplus::Ok)
      Print(L"screenshot written: %ls", path.c_str());
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

HWND CreateHostWindow() {
  WNDCLASSW wc = {};
  // The default procedure posts no quit message, so closing this window by hand does not end the
  // pump loops.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VelmoraSampleHost";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(wc.lpszClassName, L"Sample host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            40, 40, 900, 700, nullptr, nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(hwnd);
  return hwnd;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const Options options = ParseOptions(argc, argv);

  Print(L"starting the engine");
  cef_main_process_init(nullptr);
  Print(L"engine started");

  if (!options.initOnly) {
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    HWND host = CreateHostWindow();

    // Both objects outlive their windows, so they live on this stack.
    SampleCallback loginCallback(g_loginClosed, L"login");
    SampleCallback centerCallback(g_centerClosed, L"user centre");
    SampleCallback* login = &loginCallback;
    login->width = 800;
    login->height = 600;
    login->caption = true;
    login->debug_title = true;
    login->follow_window = host;
    // Borrowed from options, which outlives the callback object.
    login->header_json = options.headers.c_str();
    Print(L"opening the login window on %ls", options.url.c_str());
    show_login_browser(login, options.url.c_str(), options.locale.c_str());

    SampleCallback* center = nullptr;
    if (options.userCenter) {
      center = &centerCallback;
      Print(L"opening the user centre");
      show_user_center(center);
    }

    // No handle is passed, so this runs for the full time even if the login window closes sooner.
    PumpUntil(nullptr, options.closeAfterMs);
    if (!options.screenshotDir.empty()) {
      HWND loginWindow = FindDialog(L"", 3000);
      if (loginWindow != nullptr) {
        // A resize with debug_title on puts the sizes into the caption.
        RECT rc;
        GetWindowRect(loginWindow, &rc);
        // The flags make the call ignore the position 0, 0 and the null insert-after window; only
        // the size changes.
        SetWindowPos(loginWindow, nullptr, 0, 0, 820, 620, SWP_NOMOVE | SWP_NOZORDER);
        wchar_t caption[128] = L"";
        GetWindowTextW(loginWindow, caption, 128);
        Print(L"login window caption: %ls", caption);
        Screenshot(loginWindow, options.screenshotDir + L"\\login.png");
      }
    }
    if (!options.screenshotDir.empty() && center != nullptr) {
      HWND centerWindow = FindDialog(L"UserCenter", 3000);
      if (centerWindow != nullptr)
        Screenshot(centerWindow, options.screenshotDir + L"\\user_center.png");
    }

    Print(L"closing the login window through its close function");
    // The host never sets this pointer itself, so it is tested before the call. The wait that
    // follows pumps messages until on_close has signalled the event.
    if (login->close_function != nullptr)
      login->close_function(login->close_context, L"close", nullptr);
    if (!PumpUntil(g_loginClosed, 10000))
      Print(L"the login window did not close");

    if (center != nullptr) {
      HWND centerWindow = FindDialog(L"UserCenter", 3000);
      if (centerWindow != nullptr)
        PostMessageW(centerWindow, WM_CLOSE, 0, 0);
      if (!PumpUntil(g_centerClosed, 10000))
        Print(L"the user centre did not close");
    }

    DestroyWindow(host);
    // Comes after the last Screenshot, since no GDI+ object may be used once the library is shut
    // down.
    Gdiplus::GdiplusShutdown(gdiplusToken);
  }

  Print(L"stopping the engine");
  cef_main_process_shutdown();
  Print(L"engine stopped");
  return 0;
}
