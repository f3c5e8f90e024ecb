// Browsers and frames: a real child window per browser on the UI thread,
// closing when that window goes, popups with the same client, and process
// messages copied across sides.
#include "engine.h"
#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_urlrequest.h"
#include "include/wrapper/cef_helpers.h"

namespace cefimpl {

namespace {

// Keeps the engine's browsers and frames as shared core records and wraps each in two faces, one
// for the browser side and one for the render side. The records live in the state behind E(), read
// and written under E().mu, and that lock is let go before client handlers run or windows are
// destroyed. Window work runs on TID_UI and contexts on TID_RENDERER, with PostTo carrying control
// between them. Creation goes from CreateBrowserOnUI to the renderer; closing goes through
// BeginClose, the renderer and then FinishRelease. The functions in ceftest drive the same paths
// from outside and wait on E().cv until the state they need is reached.
const wchar_t kWindowClass[] = L"CefStandInBrowserWindow";
bool g_class_registered = false;

HINSTANCE ModuleHandle() {
  // The function passes its own address, so the lookup yields the module that contains this code,
  // which may be a DLL and not the executable. The unchanged-refcount flag means the handle needs
  // no FreeLibrary.
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleHandle), &module);
  return module;
}

// One face of a browser. Two of these exist per BrowserCore, and render_ decides which faces they
// hand out. Each holds a shared_ptr to the core while the core holds a reference to each face;
// FinishRelease breaks that cycle.
class BrowserImpl : public CefBrowser {
 public:
  BrowserImpl(std::shared_ptr<BrowserCore> core, bool render)
      : core_(core), render_(render), live_("CefBrowser") {}

  BrowserCore* core() const { return core_.get(); }

  CefRefPtr<CefBrowserHost> GetHost() override {
    // The host exists in the browser process only.
    if (render_)
      return nullptr;
    // After FinishRelease has cleared the core, a caller who kept this face gets null here.
    std::lock_guard<std::mutex> lock(E().mu);
    return core_->host;
  }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return core_->id; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    // Comparing cores and not object addresses makes the browser face and the render face of one
    // browser count as the same. A null argument comes out of the cast as null and gives false.
    BrowserImpl* other = dynamic_cast<BrowserImpl*>(that.get());
    return other && other->core_ == core_;
  }
  bool IsPopup() override { return core_->popup; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override {
    std::lock_guard<std::mutex> lock(E().mu);
    if (core_->frames.empty())
      return nullptr;
    // The main frame is added first, in CreateBrowserOnUI, and later frames are appended, so
    // front() is the main frame.
    return Side(core_->frames.front());
  }
  CefRefPtr<CefFrame> GetFocusedFrame() override {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f =
        FindFrameLocked(core_.get(), core_->focused_frame);
    // If the focused id matches no frame, the main frame stands in, so null comes back only when
    // there is no frame or its face has been released.
    if (!f && !core_->frames.empty())
      f = core_->frames.front();
    return f ? Side(f) : nullptr;
  }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override {
    std::lock_guard<std::mutex> lock(E().mu);
    // Ids are compared as they are. Unlike FindFrameLocked, this lookup gives kMainFrame no
    // special treatment.
    for (auto& f : core_->frames) {
      if (f->id == identifier)
        return Side(f);
    }
    return nullptr;
  }
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override {
    std::lock_guard<std::mutex> lock(E().mu);
    const std::wstring n = name.ToWString();
    for (auto& f : core_->frames) {
      if (f->name == n)
        return Side(f);
    }
    return nullptr;
  }
  size_t GetFrameCount() override {
    std::lock_guard<std::mutex> lock(E().mu);
    return core_->frames.size();
  }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override {
    std::lock_guard<std::mutex> lock(E().mu);
    identifiers.clear();
    for (auto& f : core_->frames)
      identifiers.push_back(f->id);
  }
  void GetFrameNames(std::vector<CefString>& names) override {
    std::lock_guard<std::mutex> lock(E().mu);
    names.clear();
    for (auto& f : core_->frames)
      names.push_back(f->name);
  }

 private:
  // Caller holds E().mu, because FinishRelease resets these two pointers under it.
  CefRefPtr<CefFrame> Side(const std::shared_ptr<FrameCore>& f) {
    return render_ ? f->render_side : f->browser_side;
  }

  std::shared_ptr<BrowserCore> core_;
  bool render_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

void CloseBrowserOnUI(const std::shared_ptr<BrowserCore>& core,
                      bool force_close);

// The window-side handle of a browser. The engine's closing work is posted to the UI thread, so
// CloseBrowser returns before anything has closed, whatever thread it is called on.
class BrowserHostImpl : public CefBrowserHost {
 public:
  explicit BrowserHostImpl(std::shared_ptr<BrowserCore> core)
      : core_(core), live_("CefBrowserHost") {}

  CefRefPtr<CefBrowser> GetBrowser() override { return BrowserSide(core_); }
  void CloseBrowser(bool force_close) override {
    std::shared_ptr<BrowserCore> core = core_;
    PostTo(TID_UI, [core, force_close] { CloseBrowserOnUI(core, force_close); });
  }
  // True means the close has already gone past OnBeforeClose. Otherwise this call only requests an
  // unforced close and returns false, so a caller can ask again later.
  bool TryCloseBrowser() override {
    {
      std::lock_guard<std::mutex> lock(E().mu);
      if (core_->closed)
        return true;
    }
    CloseBrowser(false);
    return false;
  }
  void SetFocus(bool focus) override {
    // GetWindowHandle takes E().mu itself, so the lock must not be held here. The Win32 call is
    // posted because SetFocus works only for windows attached to the calling thread's message
    // queue.
    HWND hwnd = GetWindowHandle();
    if (focus && hwnd)
      PostTo(TID_UI, [hwnd] { ::SetFocus(hwnd); });
  }
  CefWindowHandle GetWindowHandle() override {
    std::lock_guard<std::mutex> lock(E().mu);
    return core_->hwnd;
  }
  CefWindowHandle GetOpenerWindowHandle() override {
    std::lock_guard<std::mutex> lock(E().mu);
    return core_->opener;
  }
  bool HasView() override { return false; }
  CefRefPtr<CefClient> GetClient() override { return ClientOf(core_); }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  double GetZoomLevel() override { return zoom_; }
  void SetZoomLevel(double zoomLevel) override { zoom_ = zoomLevel; }
  void WasResized() override {}
  void WasHidden(bool hidden) override {}
  void NotifyMoveOrResizeStarted() override {}
  void SendKeyEvent(const CefKeyEvent& event) override {}
  void SendFocusEvent(bool setFocus) override {}
  void ShowDevTools(const CefWindowInfo& windowInfo,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override {}
  void CloseDevTools() override {}
  bool HasDevTools() override { return false; }

 private:
  std::shared_ptr<BrowserCore> core_;
  double zoom_ = 0;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(BrowserHostImpl);
};

// One face of a frame. It stores the frame's id and looks the FrameCore up on each query, so it
// shows the new URL and text after a navigation, which keeps the id. When the lookup fails,
// strings come back empty and pointers null.
class FrameImpl : public CefFrame {
 public:
  FrameImpl(std::shared_ptr<BrowserCore> core, int64 id, bool render)
      : core_(core), id_(id), render_(render), live_("CefFrame") {}

  bool IsValid() override {
    std::lock_guard<std::mutex> lock(E().mu);
    // The closed flag is tested as well as the lookup, because a closed browser still has its
    // frames in the list.
    return !core_->closed && FindFrameLocked(core_.get(), id_) != nullptr;
  }
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void Delete() override {}
  void SelectAll() override {}
  void ViewSource() override {}
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override {
    if (visitor)
      visitor->Visit(Document());
  }
  void GetText(CefRefPtr<CefStringVisitor> visitor) override {
    if (visitor)
      visitor->Visit(Document());
  }
  void LoadRequest(CefRefPtr<CefRequest> request) override {
    if (request)
      LoadURL(request->GetURL());
  }
  void LoadURL(const CefString& url) override {
    std::shared_ptr<BrowserCore> core = core_;
    int64 id = id_;
    std::wstring u = url.ToWString();
    // On the UI thread the load runs at once, so GetURL gives the new address when this returns.
    // From other threads the change is only queued, and the values are copied into the task
    // because this frame object may be gone by then.
    if (CefCurrentlyOn(TID_UI))
      LoadUrlOnUI(core, id, u);
    else
      PostTo(TID_UI, [core, id, u] { LoadUrlOnUI(core, id, u); });
  }
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override {}
  bool IsMain() override {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f = FindFrameLocked(core_.get(), id_);
    return f && f->main;
  }
  bool IsFocused() override {
    std::lock_guard<std::mutex> lock(E().mu);
    return core_->focused_frame == id_;
  }
  CefString GetName() override {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f = FindFrameLocked(core_.get(), id_);
    return f ? f->name : std::wstring();
  }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f = FindFrameLocked(core_.get(), id_);
    // A parent id of 0 marks the main frame, as CreateBrowserOnUI passes it.
    if (!f || f->parent_id == 0)
      return nullptr;
    std::shared_ptr<FrameCore> p = FindFrameLocked(core_.get(), f->parent_id);
    if (!p)
      return nullptr;
    return render_ ? p->render_side : p->browser_side;
  }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f = FindFrameLocked(core_.get(), id_);
    return f ? f->url : std::wstring();
  }
  CefRefPtr<CefBrowser> GetBrowser() override {
    return render_ ? RenderSide(core_) : BrowserSide(core_);
  }
  CefRefPtr<CefV8Context> GetV8Context() override {
    // Contexts are given out only to the render face, and only on the renderer thread, where they
    // are created and released. FindFrame takes the lock itself, so it is not held here.
    if (!render_ || !CefCurrentlyOn(TID_RENDERER))
      return nullptr;
    std::shared_ptr<FrameCore> f = FindFrame(core_, id_);
    return f ? f->context : nullptr;
  }
  void VisitDOM(CefRefPtr<CefDOMVisitor> visitor) override {}
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client) override {
    return nullptr;
  }
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override {
    if (!message)
      return;
    // The browser side talks to the renderer and the render side to the
    // browser; anything else goes nowhere.
    if ((render_ && target_process != PID_BROWSER) ||
        (!render_ && target_process != PID_RENDERER)) {
      LOG(WARNING) << "SendProcessMessage to its own process is ignored";
      return;
    }
    RouteMessage(core_, id_, target_process, message);
  }

 private:
  // Returns a copy of the decoded text, so the visitors in GetSource and GetText run without
  // E().mu and may call back into the frame.
  std::wstring Document() {
    std::lock_guard<std::mutex> lock(E().mu);
    std::shared_ptr<FrameCore> f = FindFrameLocked(core_.get(), id_);
    return f ? f->document : std::wstring();
  }

  std::shared_ptr<BrowserCore> core_;
  int64 id_;
  bool render_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(FrameImpl);
};

// Caller holds E().mu.
std::shared_ptr<FrameCore> NewFrameLocked(const std::shared_ptr<BrowserCore>& core,
                                          bool main,
                                          int64 parent_id,
                                          const std::wstring& name,
                                          const std::wstring& url) {
  std::shared_ptr<FrameCore> f = std::make_shared<FrameCore>();
  // The id is taken and the frame added under the same lock, so two threads adding frames cannot
  // get the same id.
  f->id = E().next_frame_id++;
  f->main = main;
  f->parent_id = parent_id;
  f->name = name;
  f->url = url;
  // The result is not needed: for an address that is not a readable data URL, the document simply
  // stays empty.
  DecodeDataUrl(url, &f->document);
  f->browser_side = new FrameImpl(core, f->id, false);
  f->render_side = new FrameImpl(core, f->id, true);
  core->frames.push_back(f);
  return f;
}

LRESULT CALLBACK BrowserWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // The window class has no background brush, so the client area is painted white here.
    // Returning 1 tells Windows that the erasing is done.
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc,
               static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      return 1;
    }
    case WM_DESTROY: {
      // The window is going (its parent was destroyed, or the browser was
      // closed): nobody destroys it again.
      std::shared_ptr<BrowserCore> core = FindBrowserByWindow(hwnd);
      if (core) {
        // FindBrowserByWindow has already released E().mu, which is not recursive. For the same
        // reason, code that calls DestroyWindow must not hold it, since this message arrives
        // inside that call. core->hwnd is left set so that WM_NCDESTROY can still find the
        // browser.
        std::lock_guard<std::mutex> lock(E().mu);
        core->window_destroyed = true;
      }
      break;
    }
    case WM_NCDESTROY: {
      // The engine closes the browser after the destroy finished. A window
      // that another thread's destroy took along is freed by Wine only after
      // this message, which may come well after WM_DESTROY.
      std::shared_ptr<BrowserCore> core = FindBrowserByWindow(hwnd);
      // If BeginClose itself destroyed the window, the posted call finds closing already set and
      // returns. If the window went first, this post is what starts the close.
      if (core)
        PostTo(TID_UI, [core] { BeginClose(core); });
      break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Last stage of a close: takes the browser out of the engine and breaks the reference cycles
// between the core and its faces. The released flag makes a second call harmless.
void FinishRelease(const std::shared_ptr<BrowserCore>& core) {
  CefRefPtr<CefClient> client;
  std::vector<CefRefPtr<CefBaseRefCounted>> drop;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    if (core->released)
      return;
    core->released = true;
    client.swap(core->client);
    // References are moved to a local list and not just reset, because dropping the last one under
    // the lock could run a destructor that calls back into code needing E().mu.
    drop.push_back(core->browser_side.get());
    drop.push_back(core->render_side.get());
    drop.push_back(core->host.get());
    core->browser_side = nullptr;
    core->render_side = nullptr;
    core->host = nullptr;
    core->extra_info = nullptr;
    core->last_menu.reset();
    for (auto& f : core->frames) {
      drop.push_back(f->browser_side.get());
      drop.push_back(f->render_side.get());
      f->browser_side = nullptr;
      f->render_side = nullptr;
    }
    auto& list = E().browsers;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == core.get()) {
        list.erase(it);
        break;
      }
    }
  }
  // References go outside the lock; the client may be destroyed here. Only
  // then does the browser count as closed: the engine has let its client go.
  drop.clear();
  client = nullptr;
  std::lock_guard<std::mutex> lock(E().mu);
  // WaitForBrowserClosed looks at this entry and not at the browser list. It is set after the
  // engine's client reference is dropped, so a waiter does not wake while this function still
  // holds the client.
  E().closed_ids[core->id] = true;
  E().cv.notify_all();
}

// Must run on the renderer thread, after OnBeforeClose and before FinishRelease, which clears the
// render faces used here.
void ReleaseRenderSide(const std::shared_ptr<BrowserCore>& core) {
  std::vector<std::shared_ptr<FrameCore>> frames;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    // The list is copied so that the lock is not held while contexts are released and the handler
    // is called.
    frames = core->frames;
  }
  // Subframes first, then the main frame.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    ReleaseContextOnRenderer(core, *it);
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  if (handler)
    handler->OnBrowserDestroyed(RenderSide(core));
}

// Entry point for a requested close, on the UI thread. Here the client can hold the close back
// through DoClose; in BeginClose its answer is ignored. With a live window this only destroys it,
// and WM_NCDESTROY then posts BeginClose. Without one, BeginClose is called directly.
void CloseBrowserOnUI(const std::shared_ptr<BrowserCore>& core,
                      bool force_close) {
  HWND hwnd;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefBrowser> browser;
  bool need_do_close = false;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    if (core->closing)
      return;
    hwnd = core->window_destroyed ? nullptr : core->hwnd;
    client = core->client;
    browser = core->browser_side;
    // As in CEF, DoClose is asked whether or not the close is forced;
    // forcing only skips the page's unload handlers, which are not modelled.
    if (!core->do_close_called) {
      // DoClose is asked once per browser. If the client answers true and a second close request
      // comes later, need_do_close stays false and the window is destroyed without asking again.
      core->do_close_called = true;
      need_do_close = true;
    }
  }
  if (need_do_close) {
    CefRefPtr<CefLifeSpanHandler> lifespan =
        client ? client->GetLifeSpanHandler() : nullptr;
    // True: the client closes the window itself.
    if (lifespan && lifespan->DoClose(browser))
      return;
  }
  // The lock has been released by now, which matters because DestroyWindow delivers WM_DESTROY and
  // WM_NCDESTROY to BrowserWndProc before it returns, and both take it. DestroyWindow also works
  // only on the thread that created the window.
  if (hwnd && IsWindow(hwnd))
    DestroyWindow(hwnd);
  else
    BeginClose(core);
}

}  // namespace

// ---- lookups ---------------------------------------------------------------
std::shared_ptr<BrowserCore> FindBrowser(int id) {
  std::lock_guard<std::mutex> lock(E().mu);
  for (auto& b : E().browsers) {
    if (b->id == id)
      return b;
  }
  return nullptr;
}

// Matches the stored handle even after window_destroyed is set. While CreateWindowExW is still
// running, core->hwnd is not set yet, so messages sent during creation find no browser.
std::shared_ptr<BrowserCore> FindBrowserByWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(E().mu);
  for (auto& b : E().browsers) {
    if (b->hwnd == hwnd)
      return b;
  }
  return nullptr;
}

std::shared_ptr<FrameCore> FindFrameLocked(BrowserCore* core, int64 frame_id) {
  if (!core)
    return nullptr;
  if (frame_id == ceftest::kMainFrame)
    return core->frames.empty() ? nullptr : core->frames.front();
  for (auto& f : core->frames) {
    if (f->id == frame_id)
      return f;
  }
  return nullptr;
}

std::shared_ptr<FrameCore> FindFrame(const std::shared_ptr<BrowserCore>& core,
                                     int64 frame_id) {
  std::lock_guard<std::mutex> lock(E().mu);
  return FindFrameLocked(core.get(), frame_id);
}

CefRefPtr<CefBrowser> BrowserSide(const std::shared_ptr<BrowserCore>& core) {
  std::lock_guard<std::mutex> lock(E().mu);
  return core->browser_side;
}

CefRefPtr<CefBrowser> RenderSide(const std::shared_ptr<BrowserCore>& core) {
  std::lock_guard<std::mutex> lock(E().mu);
  return core->render_side;
}

CefRefPtr<CefFrame> FrameSide(const std::shared_ptr<BrowserCore>& core,
                              int64 frame_id,
                              bool render) {
  std::lock_guard<std::mutex> lock(E().mu);
  std::shared_ptr<FrameCore> f = FindFrameLocked(core.get(), frame_id);
  if (!f)
    return nullptr;
  return render ? f->render_side : f->browser_side;
}

// Gives null once FinishRelease has let the client go, so callers check before using it.
CefRefPtr<CefClient> ClientOf(const std::shared_ptr<BrowserCore>& core) {
  std::lock_guard<std::mutex> lock(E().mu);
  return core->client;
}

// ---- window class ------------------------------------------------------------
bool RegisterWindowClass() {
  if (g_class_registered)
    return true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &BrowserWndProc;
  wc.hInstance = ModuleHandle();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  g_class_registered = RegisterClassExW(&wc) != 0 ||
                       GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return g_class_registered;
}

// Call this after the browser windows are gone, as Windows refuses to unregister a class that
// still has windows. The flag is cleared either way, so the next RegisterWindowClass tries again.
void UnregisterWindowClass() {
  if (g_class_registered)
    UnregisterClassW(kWindowClass, ModuleHandle());
  g_class_registered = false;
}

// ---- browser life ------------------------------------------------------------
std::shared_ptr<BrowserCore> CreateBrowserOnUI(const CefWindowInfo& info,
                                               CefRefPtr<CefClient> client,
                                               const std::wstring& url,
                                               CefRefPtr<CefDictionaryValue> extra,
                                               bool popup,
                                               HWND opener) {
  std::shared_ptr<BrowserCore> core = std::make_shared<BrowserCore>();
  {
    // The ids, the main frame and all faces are set before the core enters the list, in one locked
    // step, so no other thread can find a half-built browser.
    std::lock_guard<std::mutex> lock(E().mu);
    core->id = E().next_browser_id++;
    core->popup = popup;
    core->parent = info.parent_window;
    core->opener = opener;
    core->client = client;
    core->extra_info = extra;
    std::shared_ptr<FrameCore> main = NewFrameLocked(core, true, 0, L"", url);
    core->focused_frame = main->id;
    core->browser_side = new BrowserImpl(core, false);
    core->render_side = new BrowserImpl(core, true);
    core->host = new BrowserHostImpl(core);
    E().browsers.push_back(core);
  }

  // The text is given as a pointer and a length, so it is copied by length and does not rely on a
  // terminating null.
  std::wstring name = info.window_name.str
                          ? std::wstring(info.window_name.str,
                                         info.window_name.length)
                          : std::wstring();
  HWND parent = info.parent_window;
  // A child window must have a parent, or CreateWindowExW fails. Without a parent the child bit is
  // removed: WS_CHILD | WS_VISIBLE, 0x50000000, becomes 0x10000000, and a top-level window is
  // made.
  DWORD style = info.style;
  if (!parent && (style & WS_CHILD))
    style &= ~WS_CHILD;
  // For a child window Windows reads the menu argument as a control id, so info.menu is passed
  // only for other windows.
  HWND hwnd = CreateWindowExW(info.ex_style, kWindowClass, name.c_str(), style,
                              info.x, info.y, info.width, info.height, parent,
                              (style & WS_CHILD) ? nullptr : info.menu,
                              ModuleHandle(), nullptr);
  if (!hwnd) {
    LOG(ERROR) << "browser window could not be created: " << GetLastError();
    {
      std::lock_guard<std::mutex> lock(E().mu);
      // With both flags set, tasks already queued for this core do nothing with it. OnAfterCreated
      // was never called, so OnBeforeClose is not called either, and closed_count does not change,
      // though FinishRelease still records the id as closed.
      core->closing = core->closed = true;
    }
    FinishRelease(core);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(E().mu);
    core->hwnd = hwnd;
  }

  CefRefPtr<CefBrowser> browser = BrowserSide(core);
  CefRefPtr<CefLifeSpanHandler> lifespan =
      client ? client->GetLifeSpanHandler() : nullptr;
  // The client learns of the browser before CreateBrowserSync returns and before OnBrowserCreated
  // is queued. The window handle is already stored, so the handler can ask the host for it.
  if (lifespan)
    lifespan->OnAfterCreated(browser);
  browser = nullptr;

  // The page's render side: the browser, then the main frame's context.
  PostTo(TID_RENDERER, [core] {
    bool closed;
    CefRefPtr<CefDictionaryValue> extra_info;
    std::shared_ptr<FrameCore> main;
    {
      std::lock_guard<std::mutex> lock(E().mu);
      // The browser may have begun to close between the post and this task, in OnAfterCreated for
      // example. Then no render handler is called and no context is made.
      closed = core->closing;
      extra_info = core->extra_info;
      main = core->frames.front();
    }
    if (!closed) {
      CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
      if (handler)
        handler->OnBrowserCreated(RenderSide(core), extra_info);
      CreateContextOnRenderer(core, main);
    }
    std::lock_guard<std::mutex> lock(E().mu);
    // Set even when the browser is already closing, so that WaitForBrowsersCreated and OpenPopup
    // do not sit out their whole timeout.
    core->created = true;
    E().created_count++;
    E().cv.notify_all();
  });
  return core;
}

// The close itself, on the UI thread, run once per browser. Three flags mark its stages: closing
// stops new loads and hides the browser from Browsers(), closed follows OnBeforeClose and stops
// message delivery, and released means the references are gone.
void BeginClose(const std::shared_ptr<BrowserCore>& core) {
  HWND hwnd;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefBrowser> browser;
  bool need_do_close;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    // Several paths can lead here for one browser, such as CloseAllBrowsersOnUI followed by the
    // post from WM_NCDESTROY. The first one sets closing and the others return.
    if (core->closing)
      return;
    core->closing = true;
    need_do_close = !core->do_close_called;
    core->do_close_called = true;
    client = core->client;
    browser = core->browser_side;
    hwnd = core->window_destroyed ? nullptr : core->hwnd;
  }
  CefRefPtr<CefLifeSpanHandler> lifespan =
      client ? client->GetLifeSpanHandler() : nullptr;
  // Reached without an earlier DoClose when the parent took the window along or when all browsers
  // are being closed. The client is still told, but its answer is ignored, since the close can no
  // longer be held back.
  if (lifespan && need_do_close)
    lifespan->DoClose(browser);
  if (hwnd && IsWindow(hwnd))
    DestroyWindow(hwnd);
  if (lifespan)
    lifespan->OnBeforeClose(browser);
  {
    std::lock_guard<std::mutex> lock(E().mu);
    // closed_count goes up here, before the render side is released. A count seen by
    // ClosedBrowserCount can therefore be ahead of what WaitForBrowserClosed reports.
    core->closed = true;
    E().closed_count++;
    E().cv.notify_all();
  }
  // The local references are dropped before the next steps, because FinishRelease may run inside
  // this call and must not report the browser closed while this function still holds the client.
  browser = nullptr;
  lifespan = nullptr;
  client = nullptr;

  // The work goes to the renderer for contexts and OnBrowserDestroyed, then back to the UI thread
  // for the final release. If either post fails, FinishRelease runs on the spot, so the client and
  // the faces are still let go.
  bool posted = PostTo(TID_RENDERER, [core] {
    ReleaseRenderSide(core);
    if (!PostTo(TID_UI, [core] { FinishRelease(core); }))
      FinishRelease(core);
  });
  if (!posted)
    FinishRelease(core);
}

void CloseAllBrowsersOnUI() {
  std::vector<std::shared_ptr<BrowserCore>> open;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    // A copy is walked because FinishRelease erases from E().browsers, and can do so within
    // BeginClose when a post fails.
    open = E().browsers;
  }
  for (auto& core : open)
    BeginClose(core);
}

// ---- process messages --------------------------------------------------------
namespace {
// Records how a message ended and wakes SendAndWait and WaitForMessages. The size check covers a
// log that ClearMessageLog emptied while the message was on its way.
void SetDelivery(size_t index, ceftest::MessageRecord::Delivery delivery) {
  std::lock_guard<std::mutex> lock(E().mu);
  if (index < E().message_log.size())
    E().message_log[index].delivery = delivery;
  E().cv.notify_all();
}
}  // namespace

// Logs the message, then delivers it on the target side's thread. Callable from any thread that
// does not hold E().mu. The sender does not learn the outcome here; it goes into the log record.
void RouteMessage(const std::shared_ptr<BrowserCore>& core,
                  int64 frame_id,
                  CefProcessId target,
                  CefRefPtr<CefProcessMessage> message) {
  // The receiving side gets its own read-only copy, as after a real
  // crossing; the sender's message stays as it was.
  CefRefPtr<CefProcessMessage> copy = CopyMessageReadOnly(message);
  if (!copy)
    return;
  size_t index;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    ceftest::MessageRecord r;
    r.direction = target == PID_BROWSER ? ceftest::MessageRecord::kToBrowser
                                        : ceftest::MessageRecord::kToRenderer;
    r.browser_id = core->id;
    r.frame_id = frame_id;
    r.name = copy->GetName().ToWString();
    r.elements = DescribeList(copy->GetArgumentList());
    index = E().message_log.size();
    // The record is stored before the task is posted, so SetDelivery finds its entry even if the
    // task runs at once.
    E().message_log.push_back(r);
  }
  bool posted;
  if (target == PID_BROWSER) {
    posted = PostTo(TID_UI, [core, frame_id, copy, index] {
      CefRefPtr<CefClient> client;
      bool closed;
      {
        std::lock_guard<std::mutex> lock(E().mu);
        // The test is for closed and not closing, so messages still reach the client until
        // OnBeforeClose has returned. Without a client the message counts as dropped, not as
        // unhandled.
        closed = core->closed;
        client = core->client;
      }
      if (closed || !client) {
        SetDelivery(index, ceftest::MessageRecord::kDropped);
        return;
      }
      bool handled = client->OnProcessMessageReceived(
          BrowserSide(core), FrameSide(core, frame_id, false), PID_RENDERER,
          copy);
      SetDelivery(index, handled ? ceftest::MessageRecord::kHandled
                                 : ceftest::MessageRecord::kNotHandled);
    });
  } else {
    posted = PostTo(TID_RENDERER, [core, frame_id, copy, index] {
      bool closed;
      {
        std::lock_guard<std::mutex> lock(E().mu);
        closed = core->closed;
      }
      CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
      if (closed) {
        SetDelivery(index, ceftest::MessageRecord::kDropped);
        return;
      }
      // No render handler counts as not handled, whereas a closed browser counts as dropped.
      bool handled = handler && handler->OnProcessMessageReceived(
                                    RenderSide(core),
                                    FrameSide(core, frame_id, true),
                                    PID_BROWSER, copy);
      SetDelivery(index, handled ? ceftest::MessageRecord::kHandled
                                 : ceftest::MessageRecord::kNotHandled);
    });
  }
  // Without this the record would stay pending, and a waiter would only end by timeout.
  if (!posted)
    SetDelivery(index, ceftest::MessageRecord::kDropped);
}

// ---- loads -----------------------------------------------------------------
void LoadUrlOnUI(const std::shared_ptr<BrowserCore>& core,
                 int64 frame_id,
                 const std::wstring& url) {
  std::shared_ptr<FrameCore> frame;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    if (core->closing)
      return;
    frame = FindFrameLocked(core.get(), frame_id);
    if (!frame)
      return;
    frame->url = url;
    // DecodeDataUrl leaves its output alone when it fails, so without this the old page's text
    // would remain under the new address.
    frame->document.clear();
    DecodeDataUrl(url, &frame->document);
    frame->load_count++;
  }
  // The old page goes, the new one gets its own context.
  PostTo(TID_RENDERER, [core, frame] {
    {
      std::lock_guard<std::mutex> lock(E().mu);
      // Checked again because a close may have started after the post, and ReleaseRenderSide then
      // takes care of the contexts.
      if (core->closing)
        return;
    }
    ReleaseContextOnRenderer(core, frame);
    CreateContextOnRenderer(core, frame);
  });
}

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9')
    return c - L'0';
  if (c >= L'a' && c <= L'f')
    return c - L'a' + 10;
  if (c >= L'A' && c <= L'F')
    return c - L'A' + 10;
  return -1;
}

// Returns bytes and not text, because the charset is applied later by DecodeDataUrl. For example
// %41 gives 4 * 16 + 1 = 65, the letter A. An incomplete or invalid escape such as %4 at the end
// or %zz is kept as written.
std::string PercentDecode(const std::wstring& in) {
  std::string out;
  for (size_t k = 0; k < in.size(); ++k) {
    wchar_t c = in[k];
    if (c == L'%' && k + 2 < in.size() &&
        HexValue(in[k + 1]) >= 0 && HexValue(in[k + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(in[k + 1]) * 16 +
                                      HexValue(in[k + 2])));
      k += 2;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += WideToUtf8(std::wstring(1, c));
    }
  }
  return out;
}

// Accepts both the standard and the URL-safe alphabet and skips padding and whitespace wherever
// they occur. Any other character makes it return false, and out may then hold part of the result.
bool Base64Decode(const std::string& in, std::string* out) {
  out->clear();
  unsigned buffer = 0;
  int bits = 0;
  for (char ch : in) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+' || ch == '-')
      v = 62;
    else if (ch == '/' || ch == '_')
      v = 63;
    else if (ch == '=' || ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t')
      continue;
    else
      return false;
    // Each character adds 6 bits, and a byte is taken once 8 are there. For PG, the values 15 and
    // 6 give 15 * 64 + 6 = 966 with 12 bits held; shifting right by 4 yields 60, the character <,
    // and 4 bits stay for the next byte. Older bits shift out at the top and are masked off, and
    // bits left at the end are discarded.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

std::wstring LowerAscii(std::wstring s) {
  for (wchar_t& c : s) {
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return s;
}

}  // namespace

// Turns data:[type][;charset=...][;base64],data into text. False means the address is not a data
// URL, has no comma or holds bad base64, and text is then unchanged. For
// data:text/html;base64,PGI+ the comma is at index 21, meta is text/html;base64 and the result is
// <b>.
bool DecodeDataUrl(const std::wstring& url, std::wstring* text) {
  if (LowerAscii(url.substr(0, 5)) != L"data:")
    return false;
  const size_t comma = url.find(L',', 5);
  if (comma == std::wstring::npos)
    return false;
  const std::wstring meta = LowerAscii(url.substr(5, comma - 5));
  const std::wstring data = url.substr(comma + 1);
  // Base64 counts only as the last item before the comma. The size test comes first because the
  // subtraction would wrap around for a shorter string.
  const bool base64 =
      meta.size() >= 7 && meta.compare(meta.size() - 7, 7, L";base64") == 0;
  std::wstring charset = L"utf-8";
  const size_t cs = meta.find(L"charset=");
  if (cs != std::wstring::npos) {
    // Takes what lies between charset= and the next semicolon, so text/html;charset=utf-16;base64
    // gives utf-16. With no semicolon, find returns npos and substr keeps the rest.
    charset = meta.substr(cs + 8);
    charset = charset.substr(0, charset.find(L';'));
  }
  // Escapes are resolved before base64, since characters of that alphabet may be escaped too:
  // PGI%2B becomes PGI+ first.
  std::string bytes = PercentDecode(data);
  if (base64) {
    // A separate string is needed because Base64Decode clears its output before it reads its
    // input.
    std::string decoded;
    if (!Base64Decode(bytes, &decoded))
      return false;
    bytes.swap(decoded);
  }
  if (charset == L"utf-16" || charset == L"utf-16le") {
    // The bytes are taken as 16-bit units in the machine's own order, which fits Windows, where
    // wchar_t has 16 bits. An odd last byte is dropped by the division.
    text->assign(reinterpret_cast<const wchar_t*>(bytes.data()),
                 bytes.size() / 2);
  } else if (charset == L"iso-8859-1" || charset == L"latin1" ||
             charset == L"us-ascii" || charset == L"windows-1252") {
    text->clear();
    // Each byte becomes the character of the same value. Reading it as unsigned matters: 0xE9
    // gives U+00E9, while a signed char would be widened to 0xFFE9.
    for (unsigned char c : bytes)
      text->push_back(static_cast<wchar_t>(c));
  } else {
    *text = Utf8ToWide(bytes);
  }
  return true;
}

}  // namespace cefimpl

using namespace cefimpl;

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo,
                                   CefRefPtr<CefClient> client,
                                   const CefString& url,
                                   const CefBrowserSettings& settings,
                                   CefRefPtr<CefDictionaryValue> extra_info,
                                   CefRefPtr<CefRequestContext> request_context) {
  if (!EngineRunning())
    return false;
  // The caller's structure may be gone when the task runs, so the task shares ownership of a copy.
  // A true result means only that the creation was queued.
  std::shared_ptr<CefWindowInfo> info =
      std::make_shared<CefWindowInfo>(windowInfo);
  std::wstring u = url.ToWString();
  return PostTo(TID_UI, [info, client, u, extra_info] {
    CreateBrowserOnUI(*info, client, u, extra_info, false, nullptr);
  });
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  // Creation happens directly in this call and the window must belong to the UI thread, so other
  // threads get null.
  if (!EngineRunning() || !CefCurrentlyOn(TID_UI))
    return nullptr;
  std::shared_ptr<BrowserCore> core = CreateBrowserOnUI(
      windowInfo, client, url.ToWString(), extra_info, false, nullptr);
  return core ? BrowserSide(core) : nullptr;
}

// ---- test control: browsers, frames, messages, popups -----------------------
namespace ceftest {

namespace {
template <typename Pred>
bool WaitFor(DWORD timeout_ms, Pred pred) {
  std::unique_lock<std::mutex> lock(E().mu);
  return E().cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
}

bool RunOnUI(const std::function<void()>& fn, DWORD timeout_ms) {
  return EngineRunning() && RunAndWait(TID_UI, fn, timeout_ms);
}
}  // namespace

std::vector<BrowserInfo> Browsers() {
  std::lock_guard<std::mutex> lock(E().mu);
  std::vector<BrowserInfo> out;
  for (auto& b : E().browsers) {
    // Leaves out browsers that are on their way out and those whose window has not been created
    // yet.
    if (b->closing || !b->hwnd)
      continue;
    BrowserInfo info;
    info.id = b->id;
    info.window = b->hwnd;
    info.parent = b->parent;
    info.url = b->frames.empty() ? std::wstring() : b->frames.front()->url;
    info.popup = b->popup;
    out.push_back(info);
  }
  return out;
}

int CreatedBrowserCount() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().created_count;
}

int ClosedBrowserCount() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().closed_count;
}

bool WaitForBrowsersCreated(int count, DWORD timeout_ms) {
  return WaitFor(timeout_ms, [count] { return E().created_count >= count; });
}

bool WaitForBrowserClosed(int browser_id, DWORD timeout_ms) {
  return WaitFor(timeout_ms, [browser_id] {
    return E().closed_ids.count(browser_id) != 0;
  });
}

HWND BrowserWindow(int browser_id) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return nullptr;
  std::lock_guard<std::mutex> lock(E().mu);
  return core->window_destroyed ? nullptr : core->hwnd;
}

// True means that CloseBrowserOnUI ran, not that the browser is gone: the client may have answered
// true to DoClose, and the release takes further tasks. WaitForBrowserClosed waits for the end.
bool CloseBrowser(int browser_id, bool force_close, DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return false;
  return RunOnUI([core, force_close] { CloseBrowserOnUI(core, force_close); },
                 timeout_ms);
}

std::vector<FrameInfo> Frames(int browser_id) {
  std::vector<FrameInfo> out;
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return out;
  std::lock_guard<std::mutex> lock(E().mu);
  for (auto& f : core->frames) {
    FrameInfo info;
    info.id = f->id;
    info.main = f->main;
    info.focused = core->focused_frame == f->id;
    info.name = f->name;
    info.url = f->url;
    info.parent_id = f->parent_id;
    out.push_back(info);
  }
  return out;
}

int64 MainFrameId(int browser_id) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return 0;
  std::lock_guard<std::mutex> lock(E().mu);
  return core->frames.empty() ? 0 : core->frames.front()->id;
}

// Adds a frame directly below the main frame and waits for its context. It returns 0 on failure;
// if only the wait fails, the frame is already in the list.
int64 AddSubframe(int browser_id, const std::wstring& name,
                  const std::wstring& url, DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return 0;
  std::shared_ptr<FrameCore> frame;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    if (core->closing)
      return 0;
    frame = NewFrameLocked(core, false, core->frames.front()->id, name, url);
  }
  if (!RunAndWait(TID_RENDERER, [core, frame] {
        CreateContextOnRenderer(core, frame);
      }, timeout_ms))
    return 0;
  return frame->id;
}

bool SetFocusedFrame(int browser_id, int64 frame_id) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return false;
  std::lock_guard<std::mutex> lock(E().mu);
  std::shared_ptr<FrameCore> f = FindFrameLocked(core.get(), frame_id);
  if (!f)
    return false;
  // The found frame's id is stored, not the argument, so that kMainFrame does not end up in
  // focused_frame, which is compared with real ids.
  core->focused_frame = f->id;
  return true;
}

bool Navigate(int browser_id, int64 frame_id, const std::wstring& url,
              DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !FindFrame(core, frame_id))
    return false;
  int64 id = FindFrame(core, frame_id)->id;
  if (!RunOnUI([core, id, url] { LoadUrlOnUI(core, id, url); }, timeout_ms))
    return false;
  // LoadUrlOnUI has just posted the context change to the renderer. This empty task is queued
  // behind it, so with tasks run in order the new context is in place when the wait succeeds.
  return RunAndWait(TID_RENDERER, [] {}, timeout_ms);
}

namespace {
CefRefPtr<CefProcessMessage> BuildMessage(
    const std::wstring& name,
    const std::vector<ListElement>& elements) {
  CefRefPtr<CefProcessMessage> msg = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = msg->GetArgumentList();
  // The list gets its full size first, so each value has a slot at its index. Element types
  // without a case of their own are sent as null.
  list->SetSize(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    const ListElement& e = elements[k];
    switch (e.type) {
      case VTYPE_BOOL:
        list->SetBool(k, e.b);
        break;
      case VTYPE_INT:
        list->SetInt(k, e.i);
        break;
      case VTYPE_DOUBLE:
        list->SetDouble(k, e.d);
        break;
      case VTYPE_STRING:
        // The length is passed along, so a string with embedded nulls keeps its full text.
        list->SetString(k, CefString(e.s.data(), e.s.size(), true));
        break;
      default:
        list->SetNull(k);
        break;
    }
  }
  return msg;
}

// Returns true once the message has reached any final state, including dropped or not handled.
// Whether a handler took it must be read from MessageLog.
bool SendAndWait(int browser_id, int64 frame_id, const std::wstring& name,
                 const std::vector<ListElement>& elements, CefProcessId target,
                 DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return false;
  std::shared_ptr<FrameCore> frame = FindFrame(core, frame_id);
  if (!frame)
    return false;
  size_t index;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    index = E().message_log.size();
  }
  RouteMessage(core, frame->id, target, BuildMessage(name, elements));
  return WaitFor(timeout_ms, [index] {
    return index < E().message_log.size() &&
           E().message_log[index].delivery != MessageRecord::kPending;
  });
}
}  // namespace

bool SendToBrowser(int browser_id, int64 frame_id, const std::wstring& name,
                   const std::vector<ListElement>& elements,
                   DWORD timeout_ms) {
  return SendAndWait(browser_id, frame_id, name, elements, PID_BROWSER,
                     timeout_ms);
}

bool SendToRenderer(int browser_id, int64 frame_id, const std::wstring& name,
                    const std::vector<ListElement>& elements,
                    DWORD timeout_ms) {
  return SendAndWait(browser_id, frame_id, name, elements, PID_RENDERER,
                     timeout_ms);
}

std::vector<MessageRecord> MessageLog() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().message_log;
}

bool WaitForMessages(size_t count, DWORD timeout_ms) {
  // Counts settled records in the whole log, so messages from before the call count too unless
  // ClearMessageLog was called.
  return WaitFor(timeout_ms, [count] {
    size_t done = 0;
    for (const auto& r : E().message_log) {
      if (r.delivery != MessageRecord::kPending)
        ++done;
    }
    return done >= count;
  });
}

void ClearMessageLog() {
  std::lock_guard<std::mutex> lock(E().mu);
  E().message_log.clear();
}

// Acts as a page opening a popup: asks the client on the UI thread, creates the browser if
// allowed, and waits for its render side. ran stays unset without a client, cancelled reports a
// refusal, and browser_id is filled in only if a browser was made.
PopupResult OpenPopup(int browser_id, int64 frame_id, const std::wstring& url,
                      DWORD timeout_ms) {
  // The result and the popup slot are shared with the task, because after a timeout this function
  // returns while the task may still run and write to them.
  std::shared_ptr<PopupResult> result = std::make_shared<PopupResult>();
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !FindFrame(core, frame_id))
    return *result;
  int64 fid = FindFrame(core, frame_id)->id;
  std::shared_ptr<std::shared_ptr<BrowserCore>> popup =
      std::make_shared<std::shared_ptr<BrowserCore>>();
  bool ok = RunOnUI(
      [core, fid, url, result, popup] {
        CefRefPtr<CefClient> client = ClientOf(core);
        if (!client)
          return;
        CefRefPtr<CefBrowser> browser = BrowserSide(core);
        CefRefPtr<CefFrame> frame = FrameSide(core, fid, false);
        CefPopupFeatures features;
        CefWindowInfo window_info;
        window_info.SetAsPopup(nullptr, CefString());
        CefBrowserSettings settings;
        CefRefPtr<CefDictionaryValue> extra;
        // The opener's client is the default. OnBeforePopup receives the client, the window info
        // and the extra data by reference, so what the handler changes there is what
        // CreateBrowserOnUI uses.
        CefRefPtr<CefClient> popup_client = client;
        bool no_javascript_access = false;
        result->ran = true;
        CefRefPtr<CefLifeSpanHandler> lifespan = client->GetLifeSpanHandler();
        if (lifespan &&
            lifespan->OnBeforePopup(browser, frame, url, CefString(),
                                    WOD_NEW_POPUP, true, features, window_info,
                                    popup_client, settings, extra,
                                    &no_javascript_access)) {
          result->cancelled = true;
          return;
        }
        HWND opener;
        {
          std::lock_guard<std::mutex> lock(E().mu);
          opener = core->hwnd;
        }
        *popup = CreateBrowserOnUI(window_info, popup_client, url, extra, true,
                                   opener);
      },
      timeout_ms);
  if (!ok || !*popup)
    return *result;
  std::shared_ptr<BrowserCore> p = *popup;
  // The outcome of the wait is not checked, so browser_id is returned even if the render side was
  // not ready in time.
  WaitFor(timeout_ms, [p] { return p->created; });
  result->browser_id = p->id;
  return *result;
}

}  // namespace ceftest
