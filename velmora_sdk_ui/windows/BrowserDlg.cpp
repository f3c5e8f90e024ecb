#include "windows/BrowserDlg.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>

#if __has_include(<format>) && defined(__cpp_lib_format)
#include <format>
namespace fmtlib = std;
#else
#include <fmt/xchar.h>
namespace fmtlib = fmt;
#endif

#include "engine_state.h"
#include "include/cef_browser.h"
#include "resources/resource.h"
#include "velmora_sdk_ui_app.h"
#include "windows/RequestHeaders.h"

namespace {

const UINT_PTR kFollowTimerId = 1;
const UINT kFollowTimerMs = 60;

// Windows whose object still exists, with their dialog window once it is
// made and the number of page records being dispatched to each. Records and
// host close commands can arrive after their window is gone; they look the
// window up here. The destructor waits until no dispatch of its window is
// under way, so the host's on_close stays the window's last call. The lock is
// never held while the host's code runs, nor across a call that waits for a
// dialog's thread.
struct LiveWindow {
  HWND hwnd = nullptr;
  int dispatches = 0;
};
std::mutex g_liveWindowsLock;
std::condition_variable g_dispatchDone;
std::map<BrowserDlg*, LiveWindow> g_liveWindows;

// Freed window objects whose blocks are not yet given back, so that a new
// window does not take a freed window's address at once: a close hook the
// host kept (close_context is the window object) then names no live window.
// Guarded by g_liveWindowsLock.
const size_t kParkedBlocks = 32;
struct ParkedBlocks {
  void* blocks[kParkedBlocks] = {};
  size_t next = 0;  // the oldest, given back when its slot is taken again
  ~ParkedBlocks() {
    for (void* block : blocks)
      ::operator delete(block);
  }
};
ParkedBlocks g_parkedBlocks;

// Ends a login window's modal loop on the window's own thread: its OnCancel
// runs there. Posting never waits, so it is safe under the lock; a window
// that has gone meanwhile gets nothing.
void PostCancel(HWND hwnd) {
  if (hwnd != nullptr)
    ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
}

// Equal when they differ at most in the case of A to Z.
bool EqualsAsciiNoCase(const wchar_t* a, const wchar_t* b) {
  // Neither pointer may be null. The terminator is compared like any other character, so "close"
  // and "closed" part at index 5, where L'\0' meets L'd', while "CLOSE" and "close" reach the end
  // together.
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z')
      x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z')
      y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y)
      return false;
    if (x == L'\0')
      return true;
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(BrowserDlg, CDialogEx)

BEGIN_MESSAGE_MAP(BrowserDlg, CDialogEx)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void* PASCAL BrowserDlg::operator new(size_t size) {
  return ::operator new(size);
}

void* PASCAL BrowserDlg::operator new(size_t, void* place) {
  return place;
}

// Every allocated block is parked alike; the file and line are not kept.
void* PASCAL BrowserDlg::operator new(size_t size, LPCSTR, int) {
  return ::operator new(size);
}

void PASCAL BrowserDlg::operator delete(void* block) {
  if (block == nullptr)
    return;
  void* oldest = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    void*& slot = g_parkedBlocks.blocks[g_parkedBlocks.next];
    oldest = slot;
    slot = block;
    g_parkedBlocks.next = (g_parkedBlocks.next + 1) % kParkedBlocks;
  }
  ::operator delete(oldest);
}

// A window built in place failed: its storage is its owner's to give back.
void PASCAL BrowserDlg::operator delete(void*, void*) {}

// A window from the file-and-line form failed to build.
void PASCAL BrowserDlg::operator delete(void* block, LPCSTR, int) {
  operator delete(block);
}

BrowserDlg::BrowserDlg(CWnd* pParent)
    : CDialogEx(IDD_BROWSER_DLG, pParent), m_callback(nullptr), m_bShown(false) {
  std::lock_guard<std::mutex> lock(g_liveWindowsLock);
  g_liveWindows[this] = LiveWindow();
}

BrowserDlg::~BrowserDlg() {
  {
    // Waits for the dispatches under way on this window; none starts afterwards.
    std::unique_lock<std::mutex> lock(g_liveWindowsLock);
    g_dispatchDone.wait(lock, [this] { return g_liveWindows[this].dispatches == 0; });
    g_liveWindows.erase(this);
  }
  if (m_callback)
    m_callback->on_close(0);
}

BOOL BrowserDlg::PreCreateWindow(CREATESTRUCT& cs) {
  return CDialogEx::PreCreateWindow(cs);
}

void BrowserDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
}

BOOL BrowserDlg::OnInitDialog() {
  LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  CRect rect;
  GetWindowRect(&rect);

  if (m_callback->min_max_box)
    style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  else
    style &= ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (m_callback->caption)
    style |= WS_CAPTION;
  else
    style &= ~static_cast<LONG_PTR>(WS_CAPTION);

  {
    // Before the host can close it, the window's handle is where a close
    // request finds it.
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    g_liveWindows[this].hwnd = m_hWnd;
  }
  m_callback->close_context = this;
  m_callback->close_function = &BrowserDlg::OnHostCommand;

  int width = rect.Width();
  int height = rect.Height();
  if (m_callback->width > 0 && m_callback->height > 0) {
    width = m_callback->width;
    height = m_callback->height;
  }
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);

  CreateCefBrowser();

  SetTimer(kFollowTimerId, kFollowTimerMs, nullptr);
  return TRUE;
}

// Returns TRUE even when the header text is rejected; the host then gets a "log" event and no
// browser is created. The receiver, user data and headers are all set on the handler before
// CreateBrowser, so they are in place when the page starts to load.
BOOL BrowserDlg::CreateCefBrowser() {
  CRect clientRect;
  GetClientRect(&clientRect);
  RECT cefRect = {0, 0, clientRect.Width(), clientRect.Height()};
  CefWindowInfo window_info;
  window_info.SetAsChild(m_hWnd, cefRect);
  CefBrowserSettings browser_settings;

  CefRefPtr<ClientHandler> handler = new ClientHandler();
  {
    // The dispatch reads it on the engine's thread to match records.
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    m_handler = handler;
  }
  m_handler->SetMessageCallback(&BrowserDlg::BrowserMessageCallback);
  m_handler->SetUserData(this);

  try {
    CefRequest::HeaderMap HeaderMap;
    FillHeaderMapFromJson(m_callback->header_json, HeaderMap);
    m_handler->m_headers = HeaderMap;
    CefBrowserHost::CreateBrowser(window_info, m_handler, (LPCWSTR)m_url, browser_settings,
                                  nullptr, nullptr);
  } catch (const std::exception&) {
    m_callback->on_event(L"log", L"BrowserDlg::CreateCefBrowser exception");
  }
  return TRUE;
}

void BrowserDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  // The SetWindowPos call in OnInitDialog can send WM_SIZE before the handler is made, and the
  // handler may not have its browser yet. In both cases there is no child window to resize.
  if (!m_handler)
    return;
  CefRefPtr<CefBrowser> browser = m_handler->GetBrowser();
  if (!browser)
    return;

  HWND browserWindow = browser->GetHost()->GetWindowHandle();
  CRect rt;
  GetClientRect(&rt);
  ::MoveWindow(browserWindow, 0, 0, rt.Width(), rt.Height(), TRUE);

  // A client area of 784 by 561 in a window of 800 by 600 gives the title
  // "ClientRect=784,561,WindowRect=800,600".
  if (m_callback && m_callback->debug_title) {
    CRect wrt;
    GetWindowRect(&wrt);
    const std::wstring title = fmtlib::format(L"ClientRect={0},{1},WindowRect={2},{3}",
                                              rt.Width(), rt.Height(), wrt.Width(), wrt.Height());
    SetWindowText(title.c_str());
  }
}

// Keeps the dialog with the window named by follow_window: raised when that window is in the
// foreground, hidden when it is minimized. The timer also runs when no window is followed, and
// then only the base handler is called.
void BrowserDlg::OnTimer(UINT_PTR nIDEvent) {
  if (m_callback && m_callback->follow_window != nullptr) {
    HWND follow = m_callback->follow_window;
    if (::GetForegroundWindow() == follow) {
      m_bShown = true;
      ShowWindow(SW_SHOW);
      // Going topmost and straight back lifts the dialog above ordinary windows without pinning it
      // there. The position is the dialog's own and SWP_NOSIZE ignores the size, so it neither
      // moves nor grows.
      CRect rt;
      GetWindowRect(&rt);
      ::SetWindowPos(m_hWnd, HWND_TOPMOST, rt.left, rt.top, rt.Width(), rt.Height(),
                     SWP_NOSIZE | SWP_SHOWWINDOW);
      ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, rt.left, rt.top, rt.Width(), rt.Height(),
                     SWP_NOSIZE | SWP_SHOWWINDOW);
    } else if (m_bShown && ::IsIconic(follow)) {
      // Clearing the flag makes the hide happen once per minimize. A dialog that this timer has
      // not yet shown is left alone.
      m_bShown = false;
      ShowWindow(SW_HIDE);
    }
  }
  CDialogEx::OnTimer(nIDEvent);
}

void BrowserDlg::OnDestroy() {
  KillTimer(kFollowTimerId);
  {
    // Close requests from now on have nowhere to go.
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    g_liveWindows[this].hwnd = nullptr;
  }
  CDialogEx::OnDestroy();
}

int BrowserDlg::BrowserMessageCallback(browser_callback_message* message) {
  if (message == nullptr)
    return 0;
  BrowserDlg* dlg = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    BrowserDlg* candidate = static_cast<BrowserDlg*>(message->user_data);
    auto it = g_liveWindows.find(candidate);
    // The record's own client reference keeps its handler's address unique,
    // so a window that reuses a freed window's address is not mistaken for it.
    if (it != g_liveWindows.end() && candidate->m_handler &&
        candidate->m_handler.get() == message->handler) {
      ++it->second.dispatches;
      dlg = candidate;
    }
  }
  int handled = 0;
  if (dlg != nullptr) {
    handled = dlg->HandleBrowserMessage(message);
    {
      std::lock_guard<std::mutex> lock(g_liveWindowsLock);
      --g_liveWindows[dlg].dispatches;
    }
    g_dispatchDone.notify_all();
  }
  if (handled == 0) {
    if (message->respond != nullptr)
      message->respond(message, 0, nullptr);
    message->release(message);
  }
  return handled;
}

int BrowserDlg::HandleBrowserMessage(browser_callback_message* message) {
  const wchar_t* first = message->argc >= 1 ? message->argv[0] : nullptr;
  auto firstIs = [first](const wchar_t* name) {
    return first != nullptr && EqualsAsciiNoCase(first, name);
  };

  if (firstIs(L"CloseWindow")) {
    // This is the engine's thread; the window ends on its own.
    std::lock_guard<std::mutex> lock(g_liveWindowsLock);
    PostCancel(g_liveWindows[this].hwnd);
    return 0;
  }

  if (EqualsAsciiNoCase(message->method, L"js_send_native")) {
    if (firstIs(L"test_send")) {
      if (message->argc >= 3) {
        const std::wstring data = fmtlib::format(L"{0},{1}", message->argv[1], message->argv[2]);
        m_callback->on_event(message->method, data.c_str());
      } else if (message->argc == 2) {
        m_callback->on_event(message->method, message->argv[1]);
      }
    }
    m_callback->on_js_send(message);
    return 1;
  }

  if (EqualsAsciiNoCase(message->method, L"js_call_native")) {
    if (firstIs(L"test_call")) {
      const wchar_t* retParams[] = {L""};
      if (message->argc >= 5) {
        const std::wstring data = fmtlib::format(L"{0},{1}", message->argv[2], message->argv[3]);
        m_callback->on_event(message->method, data.c_str());
        message->respond(message, 1, retParams);
      } else if (message->argc == 4) {
        m_callback->on_event(message->method, message->argv[2]);
        message->respond(message, 1, retParams);
      }
      message->release(message);
      return 1;
    }
    m_callback->on_js_call(message);
    return 1;
  }
  return 0;
}

void BrowserDlg::OnHostCommand(void* context, const wchar_t* command, void* reserved) {
  if (context == nullptr || command == nullptr || !EqualsAsciiNoCase(command, L"close"))
    return;
  // The host's thread: the window ends on its own, and this never waits.
  std::lock_guard<std::mutex> lock(g_liveWindowsLock);
  auto it = g_liveWindows.find(static_cast<BrowserDlg*>(context));
  if (it != g_liveWindows.end())
    PostCancel(it->second.hwnd);
}

void show_login_browser(sdk_ui_callback* callback, const wchar_t* url, const wchar_t* locale) {
  // The host contract requires a callback object; without one there is
  // nobody to serve, so no window opens.
  if (callback == nullptr)
    return;

  {
    // The locale is replaced on every call, and null clears it, while a null subprocess path keeps
    // the earlier one. The lock is released before the engine start below.
    std::lock_guard<std::mutex> lock(g_cef_mutex);
    free(theApp.m_pszLocale);
    theApp.m_pszLocale = locale != nullptr ? _wcsdup(locale) : nullptr;
    if (callback->subprocess_path != nullptr)
      g_subprocess_path = callback->subprocess_path;
  }
  cef_main_process_init(theApp.m_hInstance);

  BrowserDlg* dlg = new BrowserDlg(nullptr);
  // Both members are set before the thread exists, so it needs no lock to read them. Once
  // CreateThread succeeds, the dialog belongs to that thread and is not touched here again.
  dlg->m_callback = callback;
  dlg->m_url = url != nullptr ? url : L"";

  HANDLE thread = ::CreateThread(nullptr, 0, DialogThreadProc, dlg, 0, nullptr);
  if (thread != nullptr)
    ::CloseHandle(thread);
  else
    delete dlg;  // never shown; its destructor still tells the host
}
