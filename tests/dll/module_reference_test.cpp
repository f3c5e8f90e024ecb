// A host that loads the library at run time and frees it while the engine
// runs: the engine's thread keeps the library's code in place until the stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cef_test_control.h"

namespace {

const wchar_t kLibrary[] = L"velmora_sdk_ui.dll";

std::wstring LibraryBesideThisProgram() {
  wchar_t path[MAX_PATH];
  std::wstring dir(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return dir.substr(0, dir.find_last_of(L"\\/")) + L"\\" + kLibrary;
}

typedef void (*InitFunction)(HINSTANCE);
typedef void (*ShutdownFunction)();

TEST(ModuleReference, AHostThatFreesTheLibraryWhileTheEngineRunsLeavesItLoadedUntilTheStop) {
  ceftest::Reset();
  ceftest::SetChecksFatal(false);
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr) << "this program must not import the library";

  HMODULE library = LoadLibraryW(LibraryBesideThisProgram().c_str());
  ASSERT_NE(library, nullptr);
  InitFunction init = reinterpret_cast<InitFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "cef_main_process_init")));
  ASSERT_NE(init, nullptr);
  init(library);
  ASSERT_TRUE(ceftest::IsRunning());

  // The host lets go; the unload neither stops the engine nor frees the code.
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(kLibrary), library);
  EXPECT_TRUE(ceftest::IsRunning());
  EXPECT_TRUE(ceftest::Flush());

  // Loaded again, it is the same library with the same engine, whose stop
  // lets the library go once the engine's thread has ended.
  library = LoadLibraryW(LibraryBesideThisProgram().c_str());
  ASSERT_EQ(library, GetModuleHandleW(kLibrary));
  ShutdownFunction shutdown = reinterpret_cast<ShutdownFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "cef_main_process_shutdown")));
  ASSERT_NE(shutdown, nullptr);
  shutdown();
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
  EXPECT_EQ(ceftest::LastShutdownThread(), ceftest::LastInitializeThread());
  EXPECT_TRUE(ceftest::FailedChecks().empty());
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr);
  ceftest::SetChecksFatal(true);
}

}  // namespace
