#include <afxwin.h>

#include <gtest/gtest.h>

#include <stdio.h>

int main(int argc, char** argv) {
  // Unbuffered, so a run that is cut short still shows how far it got.
  setvbuf(stdout, NULL, _IONBF, 0);
  // The class library's start-up for an executable module.
  AfxWinInit(::GetModuleHandleW(NULL), NULL, ::GetCommandLineW(), SW_SHOWNORMAL);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
