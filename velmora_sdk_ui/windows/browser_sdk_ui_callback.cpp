#include "windows/browser_sdk_ui_callback.h"

#include <new>

#include "static_order.h"

#if defined(_MSC_VER)
#pragma init_seg(lib)
#endif

void browser_sdk_ui_callback::on_close(int code) {}

void browser_sdk_ui_callback::on_event(const wchar_t* name, const wchar_t* data) {}

// Lives until the process ends; no exit-time destructor is registered.
browser_sdk_ui_callback* g_browser_callback = nullptr;

namespace {

// Creates the object at load (an attribute for the order needs a class type).
struct BrowserCallbackCreator {
  BrowserCallbackCreator() { g_browser_callback = new browser_sdk_ui_callback(); }
} g_browserCallbackCreator VELMORA_BEFORE_APP_OBJECT;

}  // namespace
