#pragma once

#include <windows.h>

#include "include/cef_app.h"

// The engine's application object, one per process: starts and stops the
// engine in the browser process and carries the render-side end of the bridge.
class ClientApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  ClientApp();

  // Returns CefExecuteProcess's code: >= 0 in a helper process (its work is
  // done), negative in the browser process, where the engine then runs on a
  // thread of this object's own: CEF stops only on the thread that started
  // it, and a caller's thread may end long before the stop.
  int Initialize(HINSTANCE hInstance);
  // Stops the engine on that thread and waits until the thread has ended.
  void Shutdown();

  // CefApp
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override;
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  // CefBrowserProcessHandler
  void OnContextInitialized() override;

  // CefRenderProcessHandler
  void OnWebKitInitialized() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  // True while this object's engine start stands; Initialize and Shutdown
  // run under the start-up mutex, which keeps it consistent.
  bool m_initialized;

 public:
  // Written by the creator before Initialize, which alone reads them.
  CefString m_subprocessPath;
  CefString m_cachePath;
  CefString m_resourcesPath;
  CefString m_locale;

 private:
  struct EngineStart;
  static DWORD WINAPI EngineThreadMain(LPVOID param);
  static void RunEngine(EngineStart* start);
  bool StartEngineThread(const CefMainArgs& mainArgs, const CefSettings& settings);

  // The engine thread and what tells it to stop; both null while none runs.
  HANDLE m_engineThread;
  HANDLE m_stopEvent;

  IMPLEMENT_REFCOUNTING(ClientApp);
};
