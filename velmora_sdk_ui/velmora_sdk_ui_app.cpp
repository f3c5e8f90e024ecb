/*
 * Defines the DLL's MFC application object and the engine state that the exported functions share.
 * Objects in one file are built in order of definition and destroyed in reverse, so theApp
 * outlives the three engine globals below it.
 */
#include "velmora_sdk_ui_app.h"

#include "engine_state.h"
#include <cstddef>

#include "velmora_sdk_ui.h"

BEGIN_MESSAGE_MAP(CvelmorasdkuiApp, CWinApp)
END_MESSAGE_MAP()

CvelmorasdkuiApp::CvelmorasdkuiApp() : CWinApp(NULL) {
  // Null means no locale was chosen; cef_main_process_init then leaves the ClientApp's m_locale as
  // it is.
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
  // Does nothing if the engine was never started.
  cef_main_process_shutdown();
  return TRUE;
}

// The host's callback object is shared binary layout; a build that moved a
// field would break every host compiled against the header.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
// The virtual table pointer takes bytes 0 to 7. After the three bools at 16 to 18, padding runs up
// to the window handle at 24.
static_assert(offsetof(sdk_ui_callback, width) == 8, "width at 8");
static_assert(offsetof(sdk_ui_callback, height) == 12, "height at 12");
static_assert(offsetof(sdk_ui_callback, min_max_box) == 16, "min_max_box at 16");
static_assert(offsetof(sdk_ui_callback, caption) == 17, "caption at 17");
static_assert(offsetof(sdk_ui_callback, debug_title) == 18, "debug_title at 18");
static_assert(offsetof(sdk_ui_callback, follow_window) == 24, "follow_window at 24");
static_assert(offsetof(sdk_ui_callback, header_json) == 32, "header_json at 32");
static_assert(offsetof(sdk_ui_callback, subprocess_path) == 40, "subprocess_path at 40");
static_assert(offsetof(sdk_ui_callback, on_release) == 48, "on_release at 48");
static_assert(offsetof(sdk_ui_callback, close_context) == 56, "close_context at 56");
static_assert(offsetof(sdk_ui_callback, close_function) == 64, "close_function at 64");
