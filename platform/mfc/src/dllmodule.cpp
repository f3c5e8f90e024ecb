// Entry point of a regular DLL that links the class library: the module's
// application object starts at process attach and ends at detach. The
// static constructors (the application object among them) have run by the
// time the runtime calls this.
#include "afximpl.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
  (void)lpReserved;
  if (dwReason == DLL_PROCESS_ATTACH) {
    AfxGetModuleState()->m_bDLL = TRUE;
    if (!AfxWinInit(hInstance, NULL, const_cast<LPTSTR>(L""), 0))
      return FALSE;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && !pApp->InitInstance()) {
      pApp->ExitInstance();
      return FALSE;
    }
  } else if (dwReason == DLL_PROCESS_DETACH) {
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
      pApp->ExitInstance();
    // The slot's callback lives in this module; it must not outlive it.
    afximpl::ReleaseThreadStates();
  }
  return TRUE;
}
