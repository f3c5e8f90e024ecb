#include "windows/browser_sdk_ui_callback.h"

#include <new>

void browser_sdk_ui_callback::on_close(int code) {}

void browser_sdk_ui_callback::on_event(const wchar_t* name, const wchar_t* data) {}

// Lives until the process ends: login windows may still close after unload
// of other statics, and no exit-time destructor is wanted.
browser_sdk_ui_callback* g_browser_callback = new browser_sdk_ui_callback();
