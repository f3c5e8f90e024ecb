// Test control of the stand-in engine (libcef.dll). Tests use it to play what
// a page and the engine would do and to read what the engine recorded. The
// library never includes this header.
//
// Conventions:
// - Every function may be called from any test thread. Functions that make
//   the engine call into the library post the work to the engine thread that
//   CEF 89 uses for that call and wait for it, at most |timeout_ms|; they
//   report false (or a result with ran == false) when the engine is not
//   running, the browser or frame is unknown, or the time ran out.
// - Browsers are named by CefBrowser::GetIdentifier() (1, 2, ... per engine
//   start); frames by CefFrame::GetIdentifier(), or kMainFrame for the
//   browser's main frame.
// - Strings are UTF-16 (std::wstring) and may hold embedded null characters.
#ifndef CEF_TESTING_CEF_TEST_CONTROL_H_
#define CEF_TESTING_CEF_TEST_CONTROL_H_
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>
#include <functional>

#include "include/cef_app.h"
#include "include/cef_v8.h"

#if defined(BUILDING_CEF_SHARED)
#define CEFTEST_EXPORT __declspec(dllexport)
#else
#define CEFTEST_EXPORT __declspec(dllimport)
#endif

namespace ceftest {

const DWORD kDefaultTimeoutMs = 5000;
// Stands for the main frame of a browser wherever a frame id is asked for.
const int64 kMainFrame = -1;

// ---------------------------------------------------------------------------
// Phase 1: engine start-up
// ---------------------------------------------------------------------------

// Copy of the CefSettings that the last CefInitialize received (one made
// while the engine ran, which starts nothing, reads none).
struct SettingsRecord {
  bool received = false;           // a CefInitialize call has been seen
  HINSTANCE main_args_instance = nullptr;  // CefMainArgs::instance
  bool app_given = false;          // a non-null CefApp was passed

  size_t size = 0;
  int no_sandbox = 0;
  std::wstring browser_subprocess_path;
  std::wstring framework_dir_path;
  std::wstring main_bundle_path;
  int chrome_runtime = 0;
  int multi_threaded_message_loop = 0;
  int external_message_pump = 0;
  int windowless_rendering_enabled = 0;
  int command_line_args_disabled = 0;
  std::wstring cache_path;
  std::wstring root_cache_path;
  std::wstring user_data_path;
  int persist_session_cookies = 0;
  int persist_user_preferences = 0;
  std::wstring user_agent;
  std::wstring product_version;
  std::wstring locale;
  std::wstring log_file;
  int log_severity = 0;
  std::wstring javascript_flags;
  std::wstring resources_dir_path;
  std::wstring locales_dir_path;
  int pack_loading_disabled = 0;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  int ignore_certificate_errors = 0;
  cef_color_t background_color = 0;
  std::wstring accept_language_list;
  std::wstring application_client_id_for_file_scanning;

  // Names of the fields (as spelled in cef_settings_t) whose value differs
  // from a freshly constructed CefSettings, in struct order. "size" is listed
  // only when it differs from sizeof(cef_settings_t).
  std::vector<std::string> non_default_fields;
};

struct CallCounts {
  int initialize = 0;          // CefInitialize calls (failed and repeated ones too)
  int shutdown = 0;            // CefShutdown calls (refused ones too)
  int execute_process = 0;     // CefExecuteProcess calls
  int enable_high_dpi = 0;     // CefEnableHighDPISupport calls
  int webkit_initialized = 0;  // OnWebKitInitialized calls (in-process renderer)
  int context_initialized = 0; // OnContextInitialized calls
};

CEFTEST_EXPORT SettingsRecord LastSettings();
CEFTEST_EXPORT CallCounts Counts();

// The next CefInitialize returns false and starts nothing.
CEFTEST_EXPORT void FailNextInitialize();
// CefExecuteProcess in the browser process (no --type switch) returns |code|
// instead of -1 until Reset(); 0 stands for the engine's version-mismatch
// answer.
CEFTEST_EXPORT void ForceExecuteProcessResult(int code);
// The value of --type= that the last CefExecuteProcess saw ("" for none).
CEFTEST_EXPORT std::wstring LastProcessType();

// True between a successful CefInitialize and CefShutdown.
CEFTEST_EXPORT bool IsRunning();
// Win32 ids of the threads that made the last CefInitialize and the last
// CefShutdown call (0: none since Reset). As in CEF, a CefInitialize while
// the engine runs returns true and starts nothing, and a CefShutdown on a
// thread other than the one whose CefInitialize started the engine fails a
// check and leaves the engine running.
CEFTEST_EXPORT DWORD LastInitializeThread();
CEFTEST_EXPORT DWORD LastShutdownThread();
// Waits until the in-process renderer thread has run OnWebKitInitialized.
CEFTEST_EXPORT bool WaitForWebKitInitialized(DWORD timeout_ms = kDefaultTimeoutMs);
// Shuts the engine down if it still runs (not counted as a CefShutdown call),
// then clears every record, count, log and forced result.
CEFTEST_EXPORT void Reset();

// Runs |fn| on the engine thread |thread| (TID_UI, TID_IO or TID_RENDERER)
// and waits for it. False when the engine is not running or time ran out.
CEFTEST_EXPORT bool RunOn(CefThreadId thread,
                          const std::function<void()>& fn,
                          DWORD timeout_ms = kDefaultTimeoutMs);
// Waits until every task posted so far to the UI, IO and renderer threads
// (and the tasks those post in turn, two rounds deep) has run.
CEFTEST_EXPORT bool Flush(DWORD timeout_ms = kDefaultTimeoutMs);

// A failed DCHECK / CHECK (in the library or the engine) is logged with
// LOGSEVERITY_FATAL. By default that ends the process, as CEF's debug build
// does; with SetChecksFatal(false) it is only recorded here.
CEFTEST_EXPORT void SetChecksFatal(bool fatal);
CEFTEST_EXPORT std::vector<std::string> FailedChecks();

// CefRegisterExtension calls seen by this engine (in-process renderer).
struct ExtensionRecord {
  std::wstring name;
  std::wstring code;
  CefRefPtr<CefV8Handler> handler;
};
CEFTEST_EXPORT std::vector<ExtensionRecord> Extensions();

// Helper processes: `cef_browser.exe --type=renderer` (or any type) with
// --ceftest-report=<path> appends one line per event to <path>:
//   execute type=<type>
//   OnBeforeCommandLineProcessing type=<type>
//   OnWebKitInitialized                 (renderer only)
//   register <name> <UTF-8 byte count of the code>
//   exit <code>
// --ceftest-exit-code=N makes the helper's CefExecuteProcess return N.

// ---------------------------------------------------------------------------
// Phase 2: browsers, frames, messages, render side, V8
// ---------------------------------------------------------------------------

struct BrowserInfo {
  int id = 0;
  HWND window = nullptr;  // the engine's window for this browser
  HWND parent = nullptr;  // CefWindowInfo::parent_window it was made with
  std::wstring url;       // main frame URL
  bool popup = false;
};

// Browsers that exist now (created, not yet closed), in order of creation.
CEFTEST_EXPORT std::vector<BrowserInfo> Browsers();
// Browsers created / closed since the engine started (OnAfterCreated /
// OnBeforeClose returned).
CEFTEST_EXPORT int CreatedBrowserCount();
CEFTEST_EXPORT int ClosedBrowserCount();
// Waits until at least |count| browsers have been created (OnAfterCreated
// returned) since the engine started.
CEFTEST_EXPORT bool WaitForBrowsersCreated(int count,
                                           DWORD timeout_ms = kDefaultTimeoutMs);
// Waits until browser |browser_id| has closed: OnBeforeClose returned, its
// render-side contexts were released and the engine let its client go.
CEFTEST_EXPORT bool WaitForBrowserClosed(int browser_id,
                                         DWORD timeout_ms = kDefaultTimeoutMs);
// The engine's window of a browser (the child window it made), or null.
CEFTEST_EXPORT HWND BrowserWindow(int browser_id);
// Closes a browser as CefBrowserHost::CloseBrowser(force_close) would.
CEFTEST_EXPORT bool CloseBrowser(int browser_id, bool force_close,
                                 DWORD timeout_ms = kDefaultTimeoutMs);

struct FrameInfo {
  int64 id = 0;
  bool main = false;
  bool focused = false;
  std::wstring name;
  std::wstring url;
  int64 parent_id = 0;  // 0 for the main frame
};
CEFTEST_EXPORT std::vector<FrameInfo> Frames(int browser_id);
CEFTEST_EXPORT int64 MainFrameId(int browser_id);
// Adds a subframe under the main frame (with its own V8 context on the render
// side); returns its id, or 0.
CEFTEST_EXPORT int64 AddSubframe(int browser_id, const std::wstring& name,
                                 const std::wstring& url,
                                 DWORD timeout_ms = kDefaultTimeoutMs);
CEFTEST_EXPORT bool SetFocusedFrame(int browser_id, int64 frame_id);
// The page of a frame goes away: the frame navigates to |url|, its old V8
// context is released (OnContextReleased, IsValid() false) and a new one is
// created (OnContextCreated).
CEFTEST_EXPORT bool Navigate(int browser_id, int64 frame_id,
                             const std::wstring& url,
                             DWORD timeout_ms = kDefaultTimeoutMs);

// Values that a test passes to a native call, as page script would.
struct TestValue {
  enum Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kString,
    kObject,            // plain object, named by |tag|
    kFunction,          // records its invocations under |tag|
    kThrowingFunction,  // raises a script error when run; invocations recorded
  };
  Kind kind = kUndefined;
  bool b = false;
  int i = 0;
  double d = 0;
  std::wstring s;    // string value
  std::wstring tag;  // object / function tag

  static TestValue Undefined() { return TestValue(); }
  static TestValue Null() { return Make(kNull); }
  static TestValue Bool(bool v) { TestValue t = Make(kBool); t.b = v; return t; }
  static TestValue Int(int v) { TestValue t = Make(kInt); t.i = v; return t; }
  static TestValue UInt(unsigned v) {
    TestValue t = Make(kUInt); t.i = static_cast<int>(v); return t;
  }
  static TestValue Double(double v) {
    TestValue t = Make(kDouble); t.d = v; return t;
  }
  static TestValue String(const std::wstring& v) {
    TestValue t = Make(kString); t.s = v; return t;
  }
  static TestValue Object(const std::wstring& tag) {
    TestValue t = Make(kObject); t.tag = tag; return t;
  }
  static TestValue Function(const std::wstring& tag) {
    TestValue t = Make(kFunction); t.tag = tag; return t;
  }
  static TestValue ThrowingFunction(const std::wstring& tag) {
    TestValue t = Make(kThrowingFunction); t.tag = tag; return t;
  }

 private:
  static TestValue Make(Kind k) { TestValue t; t.kind = k; return t; }
};

// A V8 value described back to the test.
struct ValueDesc {
  TestValue::Kind kind = TestValue::kUndefined;
  std::wstring str;  // GetStringValue() (empty for non-strings)
  std::wstring tag;  // object/function tag; "global" for a global object
  bool b = false;
  int i = 0;
  double d = 0;
};

struct NativeCallResult {
  bool ran = false;            // Execute was called
  bool returned = false;       // Execute's result
  bool retval_set = false;
  ValueDesc retval;
  bool exception_set = false;
  std::wstring exception;
};
// On the renderer thread, inside the V8 context of frame |frame_id| of
// browser |browser_id| (entered for the call): calls Execute(name, global,
// args, retval, exception) of the handler of the last registered extension,
// as the extension's native function |name| would.
CEFTEST_EXPORT NativeCallResult CallNative(int browser_id, int64 frame_id,
                                           const std::wstring& name,
                                           const std::vector<TestValue>& args,
                                           DWORD timeout_ms = kDefaultTimeoutMs);

struct Invocation {
  std::wstring receiver;  // "global", an object tag, or "" for another value
  int receiver_browser = 0;      // for "global": whose context it belongs to
  int64 receiver_frame = 0;
  std::vector<ValueDesc> args;
  bool on_renderer_thread = false;
  bool context_entered = false;  // a V8 context was entered during the call
  int entered_browser = 0;       // the entered context's browser / frame
  int64 entered_frame = 0;
};
// Invocations of the recorder (or throwing) function |tag| so far.
CEFTEST_EXPORT std::vector<Invocation> Invocations(const std::wstring& tag);
CEFTEST_EXPORT bool WaitForInvocations(const std::wstring& tag, size_t count,
                                       DWORD timeout_ms = kDefaultTimeoutMs);

// One element of a process message's argument list.
struct ListElement {
  CefValueType type = VTYPE_NULL;
  bool b = false;
  int i = 0;
  double d = 0;
  std::wstring s;

  static ListElement Null() { return ListElement(); }
  static ListElement Bool(bool v) {
    ListElement e; e.type = VTYPE_BOOL; e.b = v; return e;
  }
  static ListElement Int(int v) {
    ListElement e; e.type = VTYPE_INT; e.i = v; return e;
  }
  static ListElement Double(double v) {
    ListElement e; e.type = VTYPE_DOUBLE; e.d = v; return e;
  }
  static ListElement String(const std::wstring& v) {
    ListElement e; e.type = VTYPE_STRING; e.s = v; return e;
  }
};

struct MessageRecord {
  enum Direction { kToBrowser, kToRenderer };
  enum Delivery { kPending, kHandled, kNotHandled, kDropped };
  Direction direction = kToBrowser;
  int browser_id = 0;
  int64 frame_id = 0;
  std::wstring name;
  std::vector<ListElement> elements;
  Delivery delivery = kPending;  // what OnProcessMessageReceived returned
};
// As if the render side of a frame sent |name| to the browser process:
// delivered to CefClient::OnProcessMessageReceived on the UI thread.
CEFTEST_EXPORT bool SendToBrowser(int browser_id, int64 frame_id,
                                  const std::wstring& name,
                                  const std::vector<ListElement>& elements,
                                  DWORD timeout_ms = kDefaultTimeoutMs);
// As if the browser sent |name| to a frame's render side: delivered to
// CefRenderProcessHandler::OnProcessMessageReceived on the renderer thread.
CEFTEST_EXPORT bool SendToRenderer(int browser_id, int64 frame_id,
                                   const std::wstring& name,
                                   const std::vector<ListElement>& elements,
                                   DWORD timeout_ms = kDefaultTimeoutMs);
// Every process message that crossed sides since the engine started (or the
// log was cleared), in order of sending.
CEFTEST_EXPORT std::vector<MessageRecord> MessageLog();
// Waits until at least |count| logged messages are no longer kPending.
CEFTEST_EXPORT bool WaitForMessages(size_t count,
                                    DWORD timeout_ms = kDefaultTimeoutMs);
CEFTEST_EXPORT void ClearMessageLog();

struct PopupResult {
  bool ran = false;        // OnBeforePopup was reached (or no handler)
  bool cancelled = false;  // OnBeforePopup returned true
  int browser_id = 0;      // the popup's browser, once OnAfterCreated returned
};
// A page of |browser_id| opens |url| in a popup (window.open).
CEFTEST_EXPORT PopupResult OpenPopup(int browser_id, int64 frame_id,
                                     const std::wstring& url,
                                     DWORD timeout_ms = kDefaultTimeoutMs);

// Live engine objects by type name: "CefBrowser", "CefBrowserHost",
// "CefFrame", "CefProcessMessage", "CefListValue", "CefDictionaryValue",
// "CefValue", "CefBinaryValue", "CefV8Value", "CefV8Context", "CefRequest",
// "CefRequestCallback", "CefMenuModel", "CefContextMenuParams",
// "CefRunContextMenuCallback", "CefJSDialogCallback", "CefCommandLine",
// "CefTaskRunner". Types with no live object may be missing.
CEFTEST_EXPORT std::map<std::string, int> LiveObjects();
CEFTEST_EXPORT int LiveObjectTotal();

// ---------------------------------------------------------------------------
// Phase 3: requests, load errors, menus, dialogs, titles
// ---------------------------------------------------------------------------

typedef std::vector<std::pair<std::wstring, std::wstring>> HeaderList;

struct RequestInit {
  std::wstring url;
  std::wstring method = L"GET";
  HeaderList headers;  // set on the request before the handlers see it
  cef_resource_type_t resource_type = RT_MAIN_FRAME;
  bool is_navigation = true;
  bool is_download = false;
  std::wstring initiator;
};
struct RequestResult {
  bool ran = false;                   // reached the IO thread
  bool resource_handler_given = false;  // GetResourceRequestHandler non-null
  bool disable_default_handling = false;  // after GetResourceRequestHandler
  cef_return_value_t result = RV_CONTINUE;  // OnBeforeResourceLoad's answer
  HeaderList headers;                 // the request's headers afterwards
  bool on_io_thread = false;
};
// On the IO thread: GetRequestHandler()->GetResourceRequestHandler(...) then
// OnBeforeResourceLoad(browser, frame, request, callback).
CEFTEST_EXPORT RequestResult MakeRequest(int browser_id, int64 frame_id,
                                         const RequestInit& request,
                                         DWORD timeout_ms = kDefaultTimeoutMs);

// A load of frame |frame_id| fails: OnLoadError on the UI thread. Waits for
// what the handler then made the frame load.
CEFTEST_EXPORT bool FailLoad(int browser_id, int64 frame_id, int error_code,
                             const std::wstring& error_text,
                             const std::wstring& failed_url,
                             DWORD timeout_ms = kDefaultTimeoutMs);

struct Document {
  bool found = false;
  std::wstring url;   // the URL the frame stands under
  std::wstring text;  // decoded document of a data: URL, else empty
  int load_count = 0; // CefFrame::LoadURL calls made on this frame
};
// What a frame shows now.
CEFTEST_EXPORT Document ShownDocument(int browser_id, int64 frame_id);

struct MenuItem {
  int command_id = 0;       // 0 for a separator
  std::wstring label;
  cef_menu_item_type_t type = MENUITEMTYPE_COMMAND;
  bool enabled = true;
  bool visible = true;
};
struct ContextMenuResult {
  bool ran = false;
  bool handler_given = false;      // GetContextMenuHandler non-null
  bool client_ran_menu = false;    // RunContextMenu returned true
  bool engine_showed = false;      // the engine showed the menu itself
  std::vector<MenuItem> items;     // the model after OnBeforeContextMenu
  std::map<int, std::wstring> labels;  // the same, label by command id
};
// Opens a context menu on a frame: builds the engine's default model for
// |type_flags| (cef_context_menu_type_flags_t bits), OnBeforeContextMenu,
// then RunContextMenu, on the UI thread.
CEFTEST_EXPORT ContextMenuResult OpenContextMenu(
    int browser_id, int64 frame_id, int type_flags,
    int edit_flags = CM_EDITFLAG_NONE, DWORD timeout_ms = kDefaultTimeoutMs);
struct CommandResult {
  bool ran = false;
  bool handled = false;  // OnContextMenuCommand's answer
};
// The user picks |command_id| in the menu opened last on |browser_id|:
// OnContextMenuCommand, then OnContextMenuDismissed.
CEFTEST_EXPORT CommandResult PickContextMenuCommand(
    int browser_id, int command_id, int event_flags = EVENTFLAG_NONE,
    DWORD timeout_ms = kDefaultTimeoutMs);

struct DialogResult {
  bool ran = false;
  bool handler_given = false;      // GetJSDialogHandler non-null
  bool handled = false;            // OnJSDialog's answer
  bool suppress_message = false;   // the out-parameter after the call
  bool engine_showed = false;      // the engine then showed its own dialog
  bool callback_continued = false; // the client answered the callback
  bool callback_success = false;
  std::wstring callback_input;
};
// Page script opens alert / confirm / prompt: OnJSDialog on the UI thread.
CEFTEST_EXPORT DialogResult OpenJSDialog(int browser_id,
                                         cef_jsdialog_type_t type,
                                         const std::wstring& message,
                                         const std::wstring& default_prompt,
                                         const std::wstring& origin_url,
                                         DWORD timeout_ms = kDefaultTimeoutMs);

// The page sets its title / status text: OnTitleChange / OnStatusMessage via
// the display handler on the UI thread.
CEFTEST_EXPORT bool SetTitle(int browser_id, const std::wstring& title,
                             DWORD timeout_ms = kDefaultTimeoutMs);
CEFTEST_EXPORT bool SetStatusMessage(int browser_id, const std::wstring& text,
                                     DWORD timeout_ms = kDefaultTimeoutMs);

}  // namespace ceftest

#endif  // CEF_TESTING_CEF_TEST_CONTROL_H_
