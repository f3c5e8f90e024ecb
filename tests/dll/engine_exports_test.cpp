// The engine exports through the real DLL, and the helper executable.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cef_test_control.h"
#include "dll_test_support.h"
#include "login_test_support.h"
#include "velmora_sdk_ui.h"

namespace {

// Shutdown comes before Reset, so the engine is stopped before its test records are cleared. A
// test may already have shut down itself; TearDown's call is then a second one.
class EngineExports : public ::testing::Test {
 protected:
  void SetUp() override { ceftest::Reset(); }
  void TearDown() override {
    cef_main_process_shutdown();
    ceftest::Reset();
  }
};

TEST_F(EngineExports, TheLibrarysOwnModuleStartsTheEngineBesideTheLibrary) {
  cef_main_process_init(LibraryModule());
  const ceftest::SettingsRecord s = ceftest::LastSettings();
  ASSERT_TRUE(s.received);
  const std::wstring path = LibraryPath();
  // Cut before the last backslash: C:\bin\x.dll gives C:\bin, so the expected paths below add
  // their own separator.
  const std::wstring dir = path.substr(0, path.find_last_of(L'\\'));
  // Wine gives the DLL a real Windows path such as Z:\...\bin\velmora_sdk_ui.dll.
  ASSERT_GT(dir.size(), 2u);
  EXPECT_EQ(s.browser_subprocess_path, dir + L"\\cef_browser.exe");
  EXPECT_EQ(s.cache_path, dir + L"\\cache_data");
  EXPECT_EQ(s.resources_dir_path, dir + L"\\resources");
  EXPECT_EQ(s.main_args_instance, LibraryModule());
  EXPECT_TRUE(s.app_given);
  EXPECT_EQ(ceftest::Counts().enable_high_dpi, 1);
  EXPECT_TRUE(ceftest::WaitForWebKitInitialized());

  // Shut down inside the test, because the count of 1 has to be read before TearDown calls
  // shutdown again.
  cef_main_process_shutdown();
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
}

TEST_F(EngineExports, SubProcessEntryInTheBrowserProcessStartsTheEngine) {
  EXPECT_EQ(cef_sub_process_entry(nullptr), 0);
  EXPECT_TRUE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::LastSettings().main_args_instance, LibraryModule());
  // A second entry finds the engine started.
  EXPECT_EQ(cef_sub_process_entry(nullptr), 0);
  EXPECT_EQ(ceftest::Counts().initialize, 1);
}

// Hosts whose threads come and go: the engine runs on a thread of the
// library's own from the start to the stop, whichever host threads ask.
class EngineThread : public logintest::LoginTest {};

TEST_F(EngineThread, OneHostThreadStartsAnotherOpensAThirdStops) {
  DWORD starter = 0;
  ASSERT_TRUE(RunOnThreadOfItsOwn([] { cef_main_process_init(LibraryModule()); }, 15000, &starter))
      << "the start did not return";
  ASSERT_TRUE(ThreadHasEnded(starter));
  ASSERT_TRUE(ceftest::IsRunning());
  const DWORD engineThread = ceftest::LastInitializeThread();
  EXPECT_NE(engineThread, starter);
  EXPECT_FALSE(ThreadHasEnded(engineThread));

  logintest::RecordingHost& host = NewHost();
  // Kept alive for the opening thread even if it stalls.
  auto w = std::make_shared<logintest::LoginWindow>();
  auto opened = std::make_shared<::testing::AssertionResult>(::testing::AssertionFailure());
  ASSERT_TRUE(RunOnThreadOfItsOwn([this, &host, w, opened] { *opened = Open(host, w.get()); },
                                  15000))
      << "the login export did not return";
  ASSERT_TRUE(*opened);
  const ceftest::NativeCallResult call = ceftest::CallNative(
      w->browser_id, ceftest::kMainFrame, L"js_call_native",
      {ceftest::TestValue::String(L"getUser"), ceftest::TestValue::Function(L"answer")});
  ASSERT_TRUE(call.ran);
  ASSERT_TRUE(ceftest::WaitForInvocations(L"answer", 1)) << "the host's answer did not arrive";
  ASSERT_TRUE(host.CallClose(L"close"));
  ASSERT_TRUE(host.WaitForClose());
  ASSERT_EQ(WaitForSingleObject(host.dialog_thread(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(w->browser_id));

  ASSERT_TRUE(RunOnThreadOfItsOwn([] { cef_main_process_shutdown(); }, 15000))
      << "the stop did not return";
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::LastInitializeThread(), engineThread);
  EXPECT_EQ(ceftest::LastShutdownThread(), engineThread);
  EXPECT_TRUE(ThreadHasEnded(engineThread)) << "the engine's thread outlived the stop";
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
  EXPECT_TRUE(ceftest::FailedChecks().empty());
}

TEST_F(EngineThread, AFailedStartLeavesNoThreadAndAStopDoesNothing) {
  ceftest::FailNextInitialize();
  cef_main_process_init(LibraryModule());
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_TRUE(ThreadHasEnded(ceftest::LastInitializeThread()));
  cef_main_process_shutdown();
  EXPECT_EQ(ceftest::Counts().shutdown, 0);
}

struct HelperRun {
  // Stays at this value when the process cannot be started, so a check for 0 fails.
  DWORD exitCode = 0xFFFFFFFF;
  std::string report;
};

HelperRun RunHelper(const std::wstring& switches) {
  HelperRun run;
  // The process id keeps test programs running side by side apart. Runs within one program share
  // the name, so a leftover is deleted first and cannot pass for a new report.
  const std::wstring report = BinaryDir() + L"\\helper_report_" +
                              std::to_wstring(GetCurrentProcessId()) + L".txt";
  DeleteFileW(report.c_str());
  std::wstring command = L"\"" + BinaryDir() + L"\\cef_browser.exe\" " + switches +
                         L" --ceftest-report=\"" + report + L"\"";
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return run;
  WaitForSingleObject(pi.hProcess, 30000);
  // A helper still running after the 30 seconds yields STILL_ACTIVE (259), which also fails a
  // check for 0.
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(report.c_str());
  std::stringstream text;
  // Without a report file nothing is inserted and the report stays empty.
  text << in.rdbuf();
  run.report = text.str();
  DeleteFileW(report.c_str());
  return run;
}

TEST(HelperExecutable, ARenderProcessRunsTheRenderHooksAndExitsZero) {
  const HelperRun run = RunHelper(L"--type=renderer");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.report.find("execute type=renderer"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("OnWebKitInitialized"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("register v8/extern "), std::string::npos) << run.report;
}

TEST(HelperExecutable, TheEntryReturnsZeroWhateverTheEngineWorkGave) {
  const HelperRun run = RunHelper(L"--type=gpu-process --ceftest-exit-code=7");
  EXPECT_EQ(run.exitCode, 0u);
  // The 7 shows up only in the report, while the process itself exits with 0.
  EXPECT_NE(run.report.find("exit 7"), std::string::npos) << run.report;
  EXPECT_EQ(run.report.find("OnWebKitInitialized"), std::string::npos) << run.report;
}

}  // namespace
