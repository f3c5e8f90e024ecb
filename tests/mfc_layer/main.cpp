#include <afxwin.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // The class library's start-up for an executable module.
  AfxWinInit(::GetModuleHandleW(NULL), NULL, ::GetCommandLineW(), SW_SHOWNORMAL);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
