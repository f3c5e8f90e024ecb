// The library's objects run inside this program: start the class library for
// the executable's module the way a regular DLL's load would.
#include <afxwin.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  AfxWinInit(::GetModuleHandleW(nullptr), nullptr, const_cast<LPTSTR>(L""), SW_SHOW);
  AfxGetApp()->InitInstance();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
