#include "velmora_sdk_ui_app.h"

#include "engine_state.h"
#include "velmora_sdk_ui.h"

BEGIN_MESSAGE_MAP(CvelmorasdkuiApp, CWinApp)
END_MESSAGE_MAP()

CvelmorasdkuiApp::CvelmorasdkuiApp() : CWinApp(NULL) {
  m_pszLocale = nullptr;
}

CvelmorasdkuiApp theApp;

// Constructed after theApp, destroyed before it.
CefRefPtr<ClientApp> g_client_app;
std::mutex g_cef_mutex;
std::wstring g_subprocess_path;

BOOL CvelmorasdkuiApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

BOOL CvelmorasdkuiApp::SaveAllModified() {
  cef_main_process_shutdown();
  return TRUE;
}
