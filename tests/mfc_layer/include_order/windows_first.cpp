// Must not compile: windows.h before the class library's headers.
#include <windows.h>

#include <afxwin.h>
