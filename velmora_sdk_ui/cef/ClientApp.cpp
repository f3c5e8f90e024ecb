#include "cef/ClientApp.h"

#include <string>

#include "cef/ClientAppExtensionHandler.h"

ClientApp::ClientApp() : m_initialized(false), m_engineThread(nullptr), m_stopEvent(nullptr) {
  // Every application object brings its own handler; the previous one is
  // released only after the new one is in place.
  g_extensionHandler = new ClientAppExtensionHandler();
}

int ClientApp::Initialize(HINSTANCE hInstance) {
  CefEnableHighDPISupport();

  CefMainArgs main_args(hInstance);
  int code = CefExecuteProcess(main_args, this, nullptr);
  if (code >= 0)
    return code;  // a helper process whose work has ended

  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.background_color = 0x7F3C3C3C;
  settings.log_severity = LOGSEVERITY_WARNING;
  CefString(&settings.cache_path) = m_cachePath;
  CefString(&settings.browser_subprocess_path) = m_subprocessPath;
  CefString(&settings.resources_dir_path) = m_resourcesPath;
  if (!m_locale.empty())
    CefString(&settings.locale) = m_locale;

  m_initialized = StartEngineThread(main_args, settings);
  return code;
}

void ClientApp::Shutdown() {
  if (!m_initialized)
    return;
  m_initialized = false;
  SetEvent(m_stopEvent);
  WaitForSingleObject(m_engineThread, INFINITE);
  CloseHandle(m_engineThread);
  CloseHandle(m_stopEvent);
  m_engineThread = nullptr;
  m_stopEvent = nullptr;
}

// What the starting call hands its engine thread; it lives on the starting
// call's stack until the thread has reported.
struct ClientApp::EngineStart {
  CefRefPtr<ClientApp> app;
  const CefMainArgs* mainArgs;
  const CefSettings* settings;
  HMODULE module;
  HANDLE reported;
  bool initialized;
};

bool ClientApp::StartEngineThread(const CefMainArgs& mainArgs, const CefSettings& settings) {
  EngineStart start;
  start.app = this;
  start.mainArgs = &mainArgs;
  start.settings = &settings;
  start.initialized = false;
  // The thread's own reference on this module: a host that frees the library
  // while the engine runs must not pull the thread's code from under it.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&ClientApp::EngineThreadMain),
                          &start.module))
    return false;
  start.reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (start.reported != nullptr && m_stopEvent != nullptr)
    m_engineThread = CreateThread(nullptr, 0, &ClientApp::EngineThreadMain, &start, 0, nullptr);
  if (m_engineThread == nullptr) {
    FreeLibrary(start.module);
  } else {
    // The thread ends without a report only if it died.
    HANDLE waits[2] = {start.reported, m_engineThread};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  }
  if (start.reported != nullptr)
    CloseHandle(start.reported);
  if (start.initialized)
    return true;

  // Nothing started: the thread has nothing to stop and ends on its own.
  if (m_engineThread != nullptr) {
    WaitForSingleObject(m_engineThread, INFINITE);
    CloseHandle(m_engineThread);
    m_engineThread = nullptr;
  }
  if (m_stopEvent != nullptr) {
    CloseHandle(m_stopEvent);
    m_stopEvent = nullptr;
  }
  return false;
}

DWORD WINAPI ClientApp::EngineThreadMain(LPVOID param) {
  const HMODULE module = static_cast<EngineStart*>(param)->module;
  RunEngine(static_cast<EngineStart*>(param));
  // Every object of the module's code is gone by now.
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

void ClientApp::RunEngine(EngineStart* start) {
  CefRefPtr<ClientApp> app = start->app;
  const bool initialized =
      CefInitialize(*start->mainArgs, *start->settings, app.get(), nullptr);
  start->initialized = initialized;
  SetEvent(start->reported);  // |start| is gone from here on
  if (!initialized)
    return;

  // The engine may make windows of its own on the thread that started it, so
  // this thread answers messages until it is told to stop.
  const HANDLE stop = app->m_stopEvent;
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &stop, INFINITE, QS_ALLINPUT,
                                                   MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0)
      break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT)
        continue;  // only the stop ends this thread
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CefShutdown();
}

void ClientApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                              CefRefPtr<CefCommandLine> command_line) {}

CefRefPtr<CefBrowserProcessHandler> ClientApp::GetBrowserProcessHandler() {
  return this;
}

CefRefPtr<CefRenderProcessHandler> ClientApp::GetRenderProcessHandler() {
  return this;
}

void ClientApp::OnContextInitialized() {}

void ClientApp::OnWebKitInitialized() {
  OutputDebugStringW(L"ClientApp::OnWebKitInitialized, create js extensions\r\n");
  std::string extensionCode = kExtensionCode;
  CefRegisterExtension("v8/extern", extensionCode, g_extensionHandler);
}

void ClientApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) {}

void ClientApp::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {
  // Calls waiting in a page that has gone would otherwise stay for the life
  // of the process.
  g_extensionHandler->OnContextReleased(context);
}

bool ClientApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> frame,
                                         CefProcessId source_process,
                                         CefRefPtr<CefProcessMessage> message) {
  const std::string name = message->GetName().ToString();
  if (name == "cef_browser_callback")
    return g_extensionHandler->OnBrowserCallback(message);
  // False tells CEF that the message was not handled here.
  return false;
}
