// The class library's headers come first: they refuse a windows.h before them.
#include "velmora_sdk_ui_app.h"

#include <string>

#include "engine_state.h"
#include "include/cef_app.h"
#include "velmora_sdk_ui.h"

bool ModuleDirectoryFromPath(const std::wstring& modulePath, std::wstring& rootDir) {
  // Either separator counts, so a mixed path like D:\app/sdk/x.dll keeps D:\app/sdk.
  const size_t pos = modulePath.find_last_of(L"\\/");
  if (pos == std::wstring::npos)
    return false;
  rootDir = modulePath.substr(0, pos);
  return true;
}

void cef_main_process_init(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(g_cef_mutex);
  if (g_client_app)
    return;

  wchar_t modulePath[1024];
  if (GetModuleFileNameW(module, modulePath, 1024) == 0)
    return;
  std::wstring rootDir;
  if (!ModuleDirectoryFromPath(modulePath, rootDir))
    return;

  // For D:\app\x.dll the helper is D:\app\cef_browser.exe, unless g_subprocess_path names another.
  std::wstring browser_subprocess_path = rootDir + L"\\cef_browser.exe";
  std::wstring browser_cache_path = rootDir + L"\\cache_data";
  std::wstring browser_resources_path = rootDir + L"\\resources";
  if (!g_subprocess_path.empty())
    browser_subprocess_path = g_subprocess_path;

  g_client_app = new ClientApp();
  g_client_app->m_subprocessPath = browser_subprocess_path;
  g_client_app->m_cachePath = browser_cache_path;
  g_client_app->m_resourcesPath = browser_resources_path;
  if (theApp.m_pszLocale != nullptr)
    g_client_app->m_locale = theApp.m_pszLocale;

  g_client_app->Initialize(module);
}

void cef_main_process_shutdown() {
  // Under the start-up mutex too: a host may stop the engine while another
  // thread starts it. Nothing that runs under it calls the exports.
  std::lock_guard<std::mutex> lock(g_cef_mutex);
  if (!g_client_app)
    return;
  g_client_app->Shutdown();
  g_client_app = nullptr;
}

int cef_sub_process_entry(void* reserved) {
  CefEnableHighDPISupport();
  cef_main_process_init(theApp.m_hInstance);
  return 0;
}

DWORD WINAPI DialogThreadProc(LPVOID lpParameter) {
  // Makes MFC use this DLL's module state, not the host's, when the dialog looks up its resources.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CDialog* dialog = static_cast<CDialog*>(lpParameter);
  dialog->DoModal();
  delete dialog;
  return 1;
}
