#pragma once

#include "velmora_sdk_ui.h"

// The library's own callback object for login windows opened by Bind. It
// serves every such window, so closing one must not end it.
class browser_sdk_ui_callback : public sdk_ui_callback {
 public:
  browser_sdk_ui_callback() = default;

  void on_close(int code) override;
  void on_event(const wchar_t* name, const wchar_t* data) override;
};

// Created at load, never deleted.
extern browser_sdk_ui_callback* g_browser_callback;
