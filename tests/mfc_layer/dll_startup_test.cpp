// Regular-DLL start-up: loading a DLL built on the layer runs its
// InitInstance with the DLL's module handle; unloading runs ExitInstance.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "probe/probe_api.h"

namespace {

TEST(DllStartupTest, LoadStartsTheDllsApplicationAndUnloadEndsIt) {
  HMODULE dll = ::LoadLibraryW(L"mfc_layer_probe.dll");
  ASSERT_NE(dll, nullptr) << ::GetLastError();
  auto getState = reinterpret_cast<ProbeGetStateFn>(::GetProcAddress(dll, "probe_get_state"));
  auto setExitCounter = reinterpret_cast<ProbeSetExitCounterFn>(::GetProcAddress(dll, "probe_set_exit_counter"));
  auto runDialog = reinterpret_cast<ProbeRunDialogFn>(::GetProcAddress(dll, "probe_run_dialog"));
  ASSERT_NE(getState, nullptr);
  ASSERT_NE(setExitCounter, nullptr);
  ASSERT_NE(runDialog, nullptr);

  ProbeState state = {};
  getState(&state);
  EXPECT_EQ(state.initInstanceCalls, 1);
  EXPECT_EQ(state.appInstance, dll);
  EXPECT_EQ(state.instanceHandle, dll);
  EXPECT_EQ(state.resourceHandle, dll);
  EXPECT_TRUE(state.appIsCurrent);
  // Each module has its own state: this executable's is untouched.
  EXPECT_EQ(AfxGetInstanceHandle(), ::GetModuleHandleW(NULL));

  // The template exists only in the DLL's resources.
  EXPECT_EQ(runDialog(), 5);

  volatile LONG exits = 0;
  setExitCounter(&exits);
  ASSERT_TRUE(::FreeLibrary(dll));
  EXPECT_EQ(exits, 1);
}

}  // namespace
