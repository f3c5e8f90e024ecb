// Internal declarations shared by the engine's source files.
#ifndef CEF_SRC_ENGINE_H_
#define CEF_SRC_ENGINE_H_

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_v8.h"

namespace cefimpl {

// ---- live-object counts -------------------------------------------------
void AddLive(const char* type, int delta);

// A member of every engine object, so that tests can see what is left.
class LiveCount {
 public:
  explicit LiveCount(const char* type) : type_(type) { AddLive(type_, 1); }
  ~LiveCount() { AddLive(type_, -1); }

 private:
  const char* type_;
  LiveCount(const LiveCount&) = delete;
  void operator=(const LiveCount&) = delete;
};

// Runs library code called directly (not from a task) so that nothing it
// throws crosses back out of libcef.dll.
void LogLibraryException(const char* where);
template <typename F>
void CallLibrary(const char* where, F f) {
  try {
    f();
  } catch (...) {
    LogLibraryException(where);
  }
}

// ---- threads --------------------------------------------------------------
typedef std::function<void()> Task;

// A Win32 thread with a message loop and a task queue. The UI thread owns
// the browser windows, so every engine thread pumps messages.
class EngineThread {
 public:
  EngineThread(CefThreadId id, const char* name);
  ~EngineThread();

  bool Start();
  // Runs what is queued, then ends the thread and joins it.
  void Stop();
  bool Post(Task task, int64 delay_ms);
  bool IsCurrent() const { return GetCurrentThreadId() == thread_id_; }
  CefThreadId id() const { return id_; }
  DWORD thread_id() const { return thread_id_; }

 private:
  struct Delayed {
    ULONGLONG due;
    unsigned long long seq;
    Task task;
  };
  static DWORD WINAPI ThreadMain(LPVOID param);
  void Run();

  CefThreadId id_;
  const char* name_;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HANDLE wake_ = nullptr;
  std::mutex mu_;
  std::deque<Task> tasks_;
  std::vector<Delayed> delayed_;
  unsigned long long seq_ = 0;
  bool accepting_ = false;
  bool quit_ = false;
};

// The calling thread counts as |id| while the object lives (a helper
// process's main thread is its renderer thread).
class ScopedThreadRole {
 public:
  explicit ScopedThreadRole(int id);
  ~ScopedThreadRole();

 private:
  int previous_;
};

int CurrentThreadRole();  // a CefThreadId, or -1
bool PostTo(CefThreadId id, Task task, int64 delay_ms = 0);
// Runs |task| on |id| and waits for it; runs it directly when already there.
bool RunAndWait(CefThreadId id, Task task, DWORD timeout_ms);

// ---- browsers and frames -------------------------------------------------
class V8ContextImpl;

struct FrameCore {
  int64 id = 0;
  bool main = false;
  int64 parent_id = 0;
  std::wstring name;
  std::wstring url;
  std::wstring document;
  int load_count = 0;
  CefRefPtr<CefFrame> browser_side;
  CefRefPtr<CefFrame> render_side;
  // Renderer thread only (a V8ContextImpl).
  CefRefPtr<CefV8Context> context;
};

// The context menu opened last on a browser, for the command pick.
struct MenuState {
  CefRefPtr<CefContextMenuParams> params;
  CefRefPtr<CefMenuModel> model;
  int64 frame_id = 0;
};

struct BrowserCore {
  int id = 0;
  bool popup = false;
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  HWND opener = nullptr;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefDictionaryValue> extra_info;
  bool do_close_called = false;
  bool window_destroyed = false;
  bool closing = false;  // OnBeforeClose is under way or done
  bool closed = false;   // OnBeforeClose returned; messages are dropped
  bool released = false; // render side and client references dropped
  bool created = false;  // OnAfterCreated returned and main context exists
  std::vector<std::shared_ptr<FrameCore>> frames;
  int64 focused_frame = 0;
  CefRefPtr<CefBrowser> browser_side;
  CefRefPtr<CefBrowser> render_side;
  CefRefPtr<CefBrowserHost> host;
  std::shared_ptr<MenuState> last_menu;
};

// ---- the engine ------------------------------------------------------------
struct Engine {
  std::mutex mu;
  std::condition_variable cv;

  bool running = false;
  // The thread whose CefInitialize started the running engine: the only one
  // whose CefShutdown stops it.
  DWORD init_thread = 0;
  DWORD last_initialize_thread = 0;
  DWORD last_shutdown_thread = 0;
  CefRefPtr<CefApp> app;
  // Made once and kept for the life of the process; started and stopped
  // with the engine.
  EngineThread* ui = nullptr;
  EngineThread* io = nullptr;
  EngineThread* renderer = nullptr;

  int next_browser_id = 1;
  int64 next_frame_id = 1;
  std::vector<std::shared_ptr<BrowserCore>> browsers;  // not yet released
  int created_count = 0;
  int closed_count = 0;
  std::map<int, bool> closed_ids;

  ceftest::SettingsRecord settings;
  ceftest::CallCounts counts;
  bool fail_next_initialize = false;
  bool force_execute_result = false;
  int forced_execute_result = 0;
  std::wstring last_process_type;
  bool webkit_initialized = false;
  std::vector<ceftest::ExtensionRecord> extensions;
  std::vector<ceftest::MessageRecord> message_log;
  std::map<std::wstring, std::vector<ceftest::Invocation>> invocations;
  std::vector<std::string> failed_checks;
};

Engine& E();
bool EngineRunning();
CefRefPtr<CefApp> CurrentApp();
CefRefPtr<CefRenderProcessHandler> RenderHandler();

std::shared_ptr<BrowserCore> FindBrowser(int id);
std::shared_ptr<BrowserCore> FindBrowserByWindow(HWND hwnd);
// kMainFrame names the main frame. Caller holds E().mu.
std::shared_ptr<FrameCore> FindFrameLocked(BrowserCore* core, int64 frame_id);
std::shared_ptr<FrameCore> FindFrame(const std::shared_ptr<BrowserCore>& core,
                                     int64 frame_id);

CefRefPtr<CefBrowser> BrowserSide(const std::shared_ptr<BrowserCore>& core);
CefRefPtr<CefBrowser> RenderSide(const std::shared_ptr<BrowserCore>& core);
CefRefPtr<CefFrame> FrameSide(const std::shared_ptr<BrowserCore>& core,
                              int64 frame_id,
                              bool render);
CefRefPtr<CefClient> ClientOf(const std::shared_ptr<BrowserCore>& core);

// Browser window and browser life.
bool RegisterWindowClass();
void UnregisterWindowClass();
std::shared_ptr<BrowserCore> CreateBrowserOnUI(const CefWindowInfo& info,
                                               CefRefPtr<CefClient> client,
                                               const std::wstring& url,
                                               CefRefPtr<CefDictionaryValue> extra,
                                               bool popup,
                                               HWND opener);
void CloseAllBrowsersOnUI();
void BeginClose(const std::shared_ptr<BrowserCore>& core);

// Render side.
void CreateContextOnRenderer(const std::shared_ptr<BrowserCore>& core,
                             const std::shared_ptr<FrameCore>& frame);
void ReleaseContextOnRenderer(const std::shared_ptr<BrowserCore>& core,
                              const std::shared_ptr<FrameCore>& frame);
void ReleaseAllV8State();

// Process messages.
CefRefPtr<CefProcessMessage> CopyMessageReadOnly(
    CefRefPtr<CefProcessMessage> message);
void RouteMessage(const std::shared_ptr<BrowserCore>& core,
                  int64 frame_id,
                  CefProcessId target,
                  CefRefPtr<CefProcessMessage> message);
std::vector<ceftest::ListElement> DescribeList(CefRefPtr<CefListValue> list);

// Frame loads (data: URLs decoded).
void LoadUrlOnUI(const std::shared_ptr<BrowserCore>& core,
                 int64 frame_id,
                 const std::wstring& url);
bool DecodeDataUrl(const std::wstring& url, std::wstring* text);

// Menus.
CefRefPtr<CefMenuModel> CreateDefaultMenu(int type_flags, int edit_flags);
std::vector<ceftest::MenuItem> DescribeMenu(CefRefPtr<CefMenuModel> model);
CefRefPtr<CefContextMenuParams> CreateContextMenuParams(
    int type_flags,
    int edit_flags,
    const std::wstring& page_url,
    const std::wstring& frame_url);
CefRefPtr<CefRunContextMenuCallback> CreateRunContextMenuCallback();

// Requests.
CefRefPtr<CefRequest> CreateRequestForTest(const ceftest::RequestInit& request);
ceftest::HeaderList HeadersOf(CefRefPtr<CefRequest> request);
CefRefPtr<CefRequestCallback> CreateRequestCallback();

// Strings.
std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);

// Extensions registered with CefRegisterExtension.
void RecordExtension(const CefString& name,
                     const CefString& code,
                     CefRefPtr<CefV8Handler> handler);
void Report(const std::wstring& line);  // helper-process report file

}  // namespace cefimpl

#endif  // CEF_SRC_ENGINE_H_
