#pragma once

#include <afxwin.h>

// The library's application object for the class library (regular DLL).
class CvelmorasdkuiApp : public CWinApp {
 public:
  CvelmorasdkuiApp();

  BOOL InitInstance() override;
  // Stops the engine. In a regular DLL nothing calls it: the class library
  // does so only where a frame window closes or the session ends.
  BOOL SaveAllModified() override;

  // Locale for the next engine start (a _wcsdup copy), null when none was given.
  wchar_t* m_pszLocale;

  DECLARE_MESSAGE_MAP()
};

extern CvelmorasdkuiApp theApp;
