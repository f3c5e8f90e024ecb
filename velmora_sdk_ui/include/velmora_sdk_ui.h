// Public interface of velmora_sdk_ui.dll: the one header a host compiles.
//
// The layouts of browser_callback_message and sdk_ui_callback, and the order
// of sdk_ui_callback's virtual operations, are the binary contract with hosts
// compiled against this header; they never change.
#ifndef VELMORA_SDK_UI_H_
#define VELMORA_SDK_UI_H_

#include <windows.h>
#include <stddef.h>

#ifdef VELMORA_SDK_UI_BUILDING
#define VELMORA_SDK_UI_API extern "C" __declspec(dllexport)
#else
#define VELMORA_SDK_UI_API extern "C" __declspec(dllimport)
#endif

struct browser_callback_message;

// Frees the record and everything it points to.
typedef void (*browser_callback_release_t)(browser_callback_message* message);
// Answers a page call; results holds count strings (may be null when count is 0).
typedef void (*browser_callback_respond_t)(browser_callback_message* message, int count,
                                           const wchar_t* const* results);

// One page message (js_send_native / js_call_native), owned by whoever
// received it until its release function runs.
struct browser_callback_message {
  int argc;                            // entries of argv
  int callback_id;                     // request id of a call, else 0
  void* user_data;                     // the login window; opaque to the host
  wchar_t* method;                     // "js_call_native" or "js_send_native"
  wchar_t** argv;                      // argc strings, never null
  browser_callback_release_t release;  // always set
  void* handler;                       // the browser client; opaque to the host
  browser_callback_respond_t respond;  // set for calls, null for sends
};

class sdk_ui_callback;

// Closes the login window named by context when command is "close".
typedef void (*sdk_ui_close_function_t)(void* context, const wchar_t* command, void* reserved);
typedef void (*sdk_ui_release_hook_t)(sdk_ui_callback* callback);

// The host's callback object. No virtual destructor: the table holds exactly
// the four operations below, in this order.
class sdk_ui_callback {
 public:
  // Last call for a window. The default ends the object's life: a host relying
  // on it creates the object with new and adds no members that need destruction.
  virtual void on_close(int code) {
    (void)code;
    if (on_release != nullptr)
      on_release(this);
    on_release = nullptr;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
#endif
    delete this;  // frees the 72-byte block only; see the note above
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  }
  virtual void on_event(const wchar_t* name, const wchar_t* data) {
    (void)name;
    (void)data;
  }
  virtual void on_js_call(browser_callback_message* message) {
    if (message->respond != nullptr)
      message->respond(message, 0, nullptr);
    message->release(message);
  }
  virtual void on_js_send(browser_callback_message* message) { message->release(message); }

  int width = 0;                   // outer size of the login window, used when both > 0
  int height = 0;
  bool min_max_box = false;        // minimise and maximise boxes
  bool caption = false;            // caption bar
  bool debug_title = false;        // sizes in the caption after each resize
  HWND follow_window = nullptr;    // host window the login window stays above
  const wchar_t* header_json = nullptr;      // extra request headers as a JSON object
  const wchar_t* subprocess_path = nullptr;  // helper executable instead of the default
  sdk_ui_release_hook_t on_release = nullptr;  // run by the default on_close
  void* close_context = nullptr;               // written by the login window
  sdk_ui_close_function_t close_function = nullptr;
};

#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(browser_callback_message) == 56, "browser_callback_message is 56 bytes");
static_assert(alignof(browser_callback_message) == 8, "browser_callback_message is 8-aligned");
static_assert(offsetof(browser_callback_message, argc) == 0, "argc at 0");
static_assert(offsetof(browser_callback_message, callback_id) == 4, "callback_id at 4");
static_assert(offsetof(browser_callback_message, user_data) == 8, "user_data at 8");
static_assert(offsetof(browser_callback_message, method) == 16, "method at 16");
static_assert(offsetof(browser_callback_message, argv) == 24, "argv at 24");
static_assert(offsetof(browser_callback_message, release) == 32, "release at 32");
static_assert(offsetof(browser_callback_message, handler) == 40, "handler at 40");
static_assert(offsetof(browser_callback_message, respond) == 48, "respond at 48");
static_assert(sizeof(sdk_ui_callback) == 72, "sdk_ui_callback is 72 bytes");
static_assert(alignof(sdk_ui_callback) == 8, "sdk_ui_callback is 8-aligned");
#endif

// Starts the browser engine once per process; paths lie beside module's file.
VELMORA_SDK_UI_API void cef_main_process_init(HINSTANCE module);
// Stops the engine started by cef_main_process_init; may be called from any
// thread and returns once the engine has stopped.
VELMORA_SDK_UI_API void cef_main_process_shutdown();
// Entry of the helper executable in every engine helper process; returns 0.
VELMORA_SDK_UI_API int cef_sub_process_entry(void* reserved);
// Opens the login window on a thread of its own and returns at once.
VELMORA_SDK_UI_API void show_login_browser(sdk_ui_callback* callback, const wchar_t* url,
                                           const wchar_t* locale);
// Opens the user-centre window on a thread of its own; callback may be null.
VELMORA_SDK_UI_API void show_user_center(sdk_ui_callback* callback);

#endif  // VELMORA_SDK_UI_H_
