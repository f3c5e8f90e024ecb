#include "cef/ClientApp.h"

#include <string>

#include "cef/ClientAppExtensionHandler.h"

ClientApp::ClientApp() : m_initialized(false) {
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

  m_initialized = CefInitialize(main_args, settings, this, nullptr);
  return code;
}

void ClientApp::Shutdown() {
  if (m_initialized) {
    m_initialized = false;
    CefShutdown();
  }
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
  return false;
}
