// Engine start-up and shutdown, and the application object.
#ifndef CEF_INCLUDE_CEF_APP_H_
#define CEF_INCLUDE_CEF_APP_H_
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"

class CefApp;

// -1 in the browser process; in a helper process its exit code once its
// work has ended.
CEF_EXPORT int CefExecuteProcess(const CefMainArgs& args,
                                 CefRefPtr<CefApp> application,
                                 void* windows_sandbox_info);

// Call it in the browser process, after CefExecuteProcess has returned -1; the other engine calls
// depend on it having returned true.
CEF_EXPORT bool CefInitialize(const CefMainArgs& args,
                              const CefSettings& settings,
                              CefRefPtr<CefApp> application,
                              void* windows_sandbox_info);

// Call on the thread that ran CefInitialize, once all browsers are closed.
CEF_EXPORT void CefShutdown();

// Does one round of pending work, for a host that keeps its own message loop; CefRunMessageLoop
// instead blocks until CefQuitMessageLoop.
CEF_EXPORT void CefDoMessageLoopWork();

CEF_EXPORT void CefRunMessageLoop();

CEF_EXPORT void CefQuitMessageLoop();

CEF_EXPORT void CefSetOSModalLoop(bool osModalLoop);

CEF_EXPORT void CefEnableHighDPISupport();

// The defaults do nothing or return null, meaning no handler. Virtual inheritance lets one class
// implement this and the handler interfaces with a single reference count.
class CefApp : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) {}

  // |registrar| is a raw pointer without a reference, so it must not be kept after the call.
  virtual void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) {}

  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() {
    return nullptr;
  }

  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }

  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() {
    return nullptr;
  }
};

#endif  // CEF_INCLUDE_CEF_APP_H_
