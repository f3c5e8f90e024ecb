// Browser-process callbacks of the application.
#ifndef CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#pragma once

#include "include/cef_base.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_print_handler.h"
#include "include/cef_values.h"

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  // Schemes added here can carry cookies; |include_defaults| tells whether the engine's standard
  // ones stay included.
  virtual void GetCookieableSchemes(std::vector<CefString>& schemes,
                                    bool& include_defaults) {}

  // On the UI thread once the engine's context is up.
  virtual void OnContextInitialized() {}

  // Last chance to change a helper process's switches; do not keep |command_line| after returning.
  virtual void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) {}

  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }

  // Asks the host to call CefDoMessageLoopWork: soon when |delay_ms| is zero or less, otherwise
  // after that delay, replacing any call still pending. It can arrive on any thread.
  virtual void OnScheduleMessagePumpWork(int64 delay_ms) {}

  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
