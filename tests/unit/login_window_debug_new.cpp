// A unit built as a debug build's is: "#define new DEBUG_NEW" after the
// headers, so a plain new of a login window takes the file-and-line form.
#include "windows/BrowserDlg.h"

#ifndef _DEBUG
#error "This unit is compiled with _DEBUG."
#endif

#define new DEBUG_NEW

BrowserDlg* NewLoginWindowThroughDebugNew() {
  return new BrowserDlg;
}
