// A small host of velmora_sdk_ui.dll: opens the login window (whose first
// call starts the engine) and the user centre, prints what reaches its
// callback object, closes the windows again and stops the engine.
//
// Exit status: 0 when every window it opened closed and told on_close (and
// every picture asked for was written), 1 otherwise, 2 for a wrong option.
#include <windows.h>
#include <gdiplus.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "velmora_sdk_ui.h"

namespace {

const DWORD kWindowWaitMs = 10000;  // bound on every wait for a window

const wchar_t kUsage[] =
    L"usage: sample_host [options]\n"
    L"Opens the login window (its first call starts the engine), prints what reaches\n"
    L"the host's callback object, closes the windows and stops the engine.\n"
    L"  --user-center      also open the user centre\n"
    L"  --url URL          page of the login window (default https://login.velmora.example/)\n"
    L"  --headers JSON     extra request headers, a JSON object\n"
    L"  --locale NAME      locale the engine starts with (default en_gb; \"\" for the engine's own)\n"
    L"  --close-after MS   how long the windows stay open (default 2000; 0 closes at once)\n"
    L"  --screenshot DIR   write login.png (and user_center.png) into DIR, made if missing\n"
    L"  --init-only        only start and stop the engine (cef_main_process_init, no locale)\n"
    L"  --help             this text\n"
    L"Exit status: 0 when every window closed and told on_close, 1 when not or when a\n"
    L"picture was not written, 2 for a wrong option.";

struct Options {
  bool help = false;
  bool initOnly = false;
  bool userCenter = false;
  std::wstring url = L"https://login.velmora.example/";
  std::wstring headers = L"{\"X-Sample-Host\": \"1\", \"X-Client-Version\": 3}";
  std::wstring locale = L"en_gb";
  std::wstring screenshotDir;
  DWORD closeAfterMs = 2000;
  std::vector<std::wstring> windowOptions;  // given options that need windows
};

// Manual-reset events: once on_close sets one it stays signalled. A window that closes early,
// while wmain is still pumping without a handle or searching for a dialog, is therefore still seen
// by the later PumpUntil on its event.
HANDLE g_loginClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE g_centerClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);

void VPrintTo(FILE* stream, const wchar_t* format, va_list args) {
  wchar_t line[2048];
  _vsnwprintf(line, 2047, format, args);
  line[2047] = L'\0';
  // Console output as UTF-8, whatever the console's code page.
  char utf8[8192];
  const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof(utf8), nullptr, nullptr);
  if (n > 0)
    fwrite(utf8, 1, n - 1, stream);
  fputc('\n', stream);
  fflush(stream);
}

void Print(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintTo(stdout, format, args);
  va_end(args);
}

void PrintError(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintTo(stderr, format, args);
  va_end(args);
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

// Parses the command line; on a wrong option prints why and returns false.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // A following option is not a value: "--url --user-center" lacks the URL.
    auto value = [&](std::wstring& out) {
      if (i + 1 >= argc || wcsncmp(argv[i + 1], L"--", 2) == 0) {
        PrintError(L"sample_host: option %ls needs a value", arg.c_str());
        return false;
      }
      out = argv[++i];
      options.windowOptions.push_back(arg);
      return true;
    };
    if (arg == L"--help" || arg == L"-h") {
      options.help = true;
    } else if (arg == L"--init-only") {
      options.initOnly = true;
    } else if (arg == L"--user-center") {
      options.userCenter = true;
      options.windowOptions.push_back(arg);
    } else if (arg == L"--url") {
      if (!value(options.url))
        return false;
    } else if (arg == L"--headers") {
      if (!value(options.headers))
        return false;
    } else if (arg == L"--locale") {
      if (!value(options.locale))
        return false;
    } else if (arg == L"--screenshot") {
      if (!value(options.screenshotDir))
        return false;
      if (options.screenshotDir.empty()) {
        PrintError(L"sample_host: option --screenshot needs a folder");
        return false;
      }
    } else if (arg == L"--close-after") {
      std::wstring ms;
      if (!value(ms))
        return false;
      wchar_t* end = nullptr;
      const unsigned long n = wcstoul(ms.c_str(), &end, 10);
      if (ms.empty() || *end != L'\0' || ms[0] == L'-' || n > 3600000) {
        PrintError(L"sample_host: option --close-after wants milliseconds (0 to 3600000), not '%ls'",
                   ms.c_str());
        return false;
      }
      options.closeAfterMs = static_cast<DWORD>(n);
    } else {
      PrintError(L"sample_host: unknown option '%ls'", arg.c_str());
      return false;
    }
  }
  if (options.initOnly && !options.windowOptions.empty()) {
    PrintError(L"sample_host: --init-only opens no window, so %ls has nothing to act on",
               options.windowOptions.front().c_str());
    return false;
  }
  return true;
}

// Makes the picture folder if it is missing; returns its full path, or an
// empty text (having said why) when it cannot be used.
std::wstring PrepareScreenshotDir(const std::wstring& dir) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(dir.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    PrintError(L"sample_host: --screenshot: '%ls' is not a usable path", dir.c_str());
    return L"";
  }
  std::wstring path = full;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
    path.pop_back();
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
      PrintError(L"sample_host: --screenshot: cannot make the folder %ls (error %lu; does its parent exist?)",
                 path.c_str(), GetLastError());
      return L"";
    }
    Print(L"made the folder %ls", path.c_str());
    attributes = GetFileAttributesW(path.c_str());
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    PrintError(L"sample_host: --screenshot: %ls is not a folder", path.c_str());
    return L"";
  }
  return path;
}

// Pumps the host window's messages until the handle is signalled or time runs out.
bool PumpUntil(HANDLE handle, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs)
      return handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    const DWORD r = MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE,
                                              timeoutMs - elapsed, QS_ALLINPUT);
    if (handle != nullptr && r == WAIT_OBJECT_0)
      return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// The login window writes these fields on its own thread.
template <typename T>
T ReadShared(T& field) {
  return reinterpret_cast<T>(InterlockedCompareExchangePointer(
      reinterpret_cast<PVOID volatile*>(&field), nullptr, nullptr));
}

// Waits (bounded) until the login window has handed over its close hook.
bool WaitForCloseHook(sdk_ui_callback* callback, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (ReadShared(callback->close_function) == nullptr ||
         ReadShared(callback->close_context) == nullptr) {
    if (GetTickCount() - start >= timeoutMs)
      return false;
    PumpUntil(nullptr, 10);
  }
  return true;
}

// A visible dialog of this process: the user centre ("UserCenter"), or with
// userCentre false the login window (any other dialog).
HWND FindDialog(bool userCentre, DWORD timeoutMs) {
  struct Search {
    bool userCentre;
    HWND found;
  } search = {userCentre, nullptr};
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
          const bool isDialog = wcscmp(cls, L"#32770") == 0;
          const bool isCentre = wcscmp(text, L"UserCenter") == 0;
          if (pid == GetCurrentProcessId() && isDialog && IsWindowVisible(hwnd) &&
              isCentre == s->userCentre) {
            s->found = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || GetTickCount() - start >= timeoutMs)
      return search.found;
    PumpUntil(nullptr, 20);
  }
}

// Waits (bounded) until the window has a child: the login window's browser.
bool WaitForChild(HWND hwnd, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetWindow(hwnd, GW_CHILD) == nullptr) {
    if (GetTickCount() - start >= timeoutMs)
      return false;
    PumpUntil(nullptr, 20);
  }
  return true;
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

// Waits (bounded) until the window's thread has handled what was sent or
// posted to it so far: it answers a sent message only between messages.
bool Settle(HWND hwnd, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// Makes the window the active foreground window and waits (bounded) until its
// thread has taken the activation, so its caption shows as active.
bool BringToFront(HWND hwnd) {
  SetForegroundWindow(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  const DWORD start = GetTickCount();
  for (;;) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (GetForegroundWindow() == hwnd && GetGUIThreadInfo(thread, &info) &&
        info.hwndActive == hwnd)
      return Settle(hwnd, kWindowWaitMs);
    if (GetTickCount() - start >= kWindowWaitMs)
      return false;
    PumpUntil(nullptr, 10);
  }
}

// Has the window and then each window inside it paint, one after the other,
// and waits (bounded) for each. The browser window paints on the engine's
// thread, and the dialog (without WS_CLIPCHILDREN) paints over its children,
// so only this order leaves each child's own pixels on top.
bool PaintNow(HWND top) {
  std::vector<HWND> windows = {top};
  // Parents come before their children.
  EnumChildWindows(
      top,
      [](HWND hwnd, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  const DWORD start = GetTickCount();
  for (HWND hwnd : windows) {
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW |
                     (hwnd == top ? RDW_FRAME : 0));
    // BeginPaint empties the update region; the answer to the sent message
    // comes after the paint under way has ended.
    while (GetUpdateRect(hwnd, nullptr, FALSE)) {
      if (GetTickCount() - start >= kWindowWaitMs)
        return false;
      PumpUntil(nullptr, 10);
    }
    if (!Settle(hwnd, kWindowWaitMs))
      return false;
  }
  return true;
}

// Brings the window to the top, has it paint, and writes the window's own
// pixels (frame included) to a PNG file, so nothing that lies over it shows.
// With the window in front, the login window's follow timer no longer lifts
// the login window over it.
bool Screenshot(HWND hwnd, const std::wstring& path) {
  if (!BringToFront(hwnd))
    Print(L"a window did not come to the front within %lu ms", kWindowWaitMs);
  if (!PaintNow(hwnd))
    Print(L"a window did not finish painting within %lu ms", kWindowWaitMs);

  RECT rc;
  GetWindowRect(hwnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC source = GetWindowDC(hwnd);
  HDC mem = CreateCompatibleDC(source);
  HBITMAP bmp = CreateCompatibleBitmap(source, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  const BOOL copied = BitBlt(mem, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  Gdiplus::Status status = Gdiplus::GenericError;
  if (copied) {
    Gdiplus::Bitmap image(bmp, nullptr);
    CLSID clsid;
    if (PngEncoder(&clsid))
      status = image.Save(path.c_str(), &clsid, nullptr);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(hwnd, source);
  if (status != Gdiplus::Ok) {
    Print(L"could not write %ls (GDI+ status %d)", path.c_str(), static_cast<int>(status));
    return false;
  }
  Print(L"screenshot written: %ls (%dx%d)", path.c_str(), w, h);
  return true;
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

int InitOnly() {
  Print(L"starting the engine with cef_main_process_init (it takes no locale: the engine's default)");
  cef_main_process_init(nullptr);
  Print(L"engine started");
  Print(L"stopping the engine");
  cef_main_process_shutdown();
  Print(L"engine stopped");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    PrintError(L"%ls", kUsage);
    return 2;
  }
  if (options.help) {
    Print(L"%ls", kUsage);
    return 0;
  }
  if (options.initOnly)
    return InitOnly();

  std::wstring screenshotDir;
  if (!options.screenshotDir.empty()) {
    screenshotDir = PrepareScreenshotDir(options.screenshotDir);
    if (screenshotDir.empty())
      return 2;
  }

  Gdiplus::GdiplusStartupInput gdiplusInput;
  ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
  HWND host = CreateHostWindow();
  bool ok = true;

  // Both objects outlive their windows, so they live on this stack.
  SampleCallback loginCallback(g_loginClosed, L"login");
  SampleCallback centerCallback(g_centerClosed, L"user centre");
  SampleCallback* login = &loginCallback;
  login->width = 800;
  login->height = 600;
  login->caption = true;
  login->debug_title = true;
  login->follow_window = host;
  login->header_json = options.headers.c_str();
  // The engine is not started yet: this first call starts it, and only the
  // start decides the locale.
  const wchar_t* locale = options.locale.empty() ? nullptr : options.locale.c_str();
  Print(L"opening the login window on %ls", options.url.c_str());
  show_login_browser(login, options.url.c_str(), locale);
  if (locale != nullptr)
    Print(L"engine started by show_login_browser with locale %ls", locale);
  else
    Print(L"engine started by show_login_browser with no locale (the engine's default)");

  SampleCallback* center = nullptr;
  if (options.userCenter) {
    center = &centerCallback;
    Print(L"opening the user centre");
    show_user_center(center);
  }

  PumpUntil(nullptr, options.closeAfterMs);

  if (!screenshotDir.empty()) {
    // Both windows up and settled before either picture: a window coming up
    // takes the activation from the one being photographed.
    HWND loginWindow = FindDialog(false, kWindowWaitMs);
    HWND centerWindow = center != nullptr ? FindDialog(true, kWindowWaitMs) : nullptr;
    if (loginWindow != nullptr && !WaitForChild(loginWindow, kWindowWaitMs))
      Print(L"the login window has no browser window yet");
    for (HWND window : {loginWindow, centerWindow}) {
      if (window != nullptr)
        Settle(window, kWindowWaitMs);
    }
    if (loginWindow != nullptr) {
      // A resize with debug_title on puts the sizes into the caption.
      SetWindowPos(loginWindow, nullptr, 0, 0, 820, 620, SWP_NOMOVE | SWP_NOZORDER);
      wchar_t caption[128] = L"";
      GetWindowTextW(loginWindow, caption, 128);
      Print(L"login window caption: %ls", caption);
      ok = Screenshot(loginWindow, screenshotDir + L"\\login.png") && ok;
    } else {
      Print(L"no login window to take a picture of");
      ok = false;
    }
    if (center != nullptr) {
      if (centerWindow != nullptr) {
        ok = Screenshot(centerWindow, screenshotDir + L"\\user_center.png") && ok;
      } else {
        Print(L"no user centre to take a picture of");
        ok = false;
      }
    }
  }

  bool allClosed = true;
  Print(L"closing the login window through its close function");
  if (WaitForCloseHook(login, kWindowWaitMs)) {
    ReadShared(login->close_function)(ReadShared(login->close_context), L"close", nullptr);
    if (!PumpUntil(g_loginClosed, kWindowWaitMs)) {
      Print(L"the login window did not close");
      allClosed = false;
    }
  } else {
    Print(L"the login window gave no close function within %lu ms", kWindowWaitMs);
    allClosed = false;
  }

  if (center != nullptr) {
    Print(L"closing the user centre");
    HWND centerWindow = FindDialog(true, kWindowWaitMs);
    if (centerWindow != nullptr)
      PostMessageW(centerWindow, WM_CLOSE, 0, 0);
    if (!PumpUntil(g_centerClosed, kWindowWaitMs)) {
      Print(L"the user centre did not close");
      allClosed = false;
    }
  }

  DestroyWindow(host);
  Gdiplus::GdiplusShutdown(gdiplusToken);

  if (!allClosed) {
    // The engine is stopped only after the library's windows have closed.
    Print(L"not stopping the engine: a window is still open");
    return 1;
  }
  Print(L"stopping the engine");
  cef_main_process_shutdown();
  Print(L"engine stopped");
  return ok ? 0 : 1;
}
