// Engine start-up and the process-wide state, seen from inside.
#include <afxdialogex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "cef/ClientApp.h"
#include "cef/ClientAppExtensionHandler.h"
#include "cef_test_control.h"
#include "engine_state.h"
#include "velmora_sdk_ui.h"
#include "velmora_sdk_ui_app.h"

namespace {

// Cuts at the last separator of either kind, so C:\a\b.exe gives C:\a. A path without a separator
// comes back whole, since find_last_of then yields npos.
std::wstring Directory(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring ExePath() {
  wchar_t path[MAX_PATH];
  // The call returns the number of characters written, which becomes the string's length.
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// Stores the two start-up settings the way the login export does.
void StoreStartupSettings(const wchar_t* locale, const wchar_t* subprocessPath) {
  // One lock covers both settings, so another holder of g_cef_mutex can't see the new locale
  // paired with the old helper path.
  std::lock_guard<std::mutex> lock(g_cef_mutex);
  // The text is a _wcsdup copy, so it is released with free, which accepts the null left when no
  // locale is stored.
  free(theApp.m_pszLocale);
  theApp.m_pszLocale = locale != nullptr ? _wcsdup(locale) : nullptr;
  // Null keeps the current override, while an empty text clears it. TearDown depends on this
  // difference.
  if (subprocessPath != nullptr)
    g_subprocess_path = subprocessPath;
}

class EngineStartup : public ::testing::Test {
 protected:
  void SetUp() override { ceftest::Reset(); }
  void TearDown() override {
    // Some tests end with the engine running. The state belongs to the process, so without this
    // stop the next test's init would find an application object and start nothing. After a test
    // that already shut down, the call has no effect.
    cef_main_process_shutdown();
    StoreStartupSettings(nullptr, L"");
    ceftest::Reset();
  }
};

struct PathCase {
  // The directory field is what the output string must hold afterwards. Where found is false, that
  // is the text the test put there beforehand.
  const wchar_t* modulePath;
  bool found;
  const wchar_t* directory;
};

class ModuleDirectory : public ::testing::TestWithParam<PathCase> {};

TEST_P(ModuleDirectory, IsThePathBeforeTheLastSeparator) {
  // A marker value shows that a failed lookup leaves the output alone, rather than emptying it.
  std::wstring dir = L"unchanged";
  EXPECT_EQ(ModuleDirectoryFromPath(GetParam().modulePath, dir), GetParam().found);
  EXPECT_EQ(dir, GetParam().directory);
}

// The result and the text are separate answers: \x.dll is cut at index 0 and succeeds with an
// empty directory, whereas x.dll has no separator and fails.
INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleDirectory,
    ::testing::Values(PathCase{L"D:\\app\\sdk\\velmora_sdk_ui.dll", true, L"D:\\app\\sdk"},
                      PathCase{L"D:/app/sdk/x.dll", true, L"D:/app/sdk"},
                      // Mixed separators cut at the last one of either kind.
                      PathCase{L"D:\\app/sdk/x.dll", true, L"D:\\app/sdk"},
                      PathCase{L"D:/app\\sdk\\x.dll", true, L"D:/app\\sdk"},
                      PathCase{L"\\x.dll", true, L""},
                      PathCase{L"C:\\", true, L"C:"},
                      PathCase{L"x.dll", false, L"unchanged"},
                      PathCase{L"", false, L"unchanged"}));

TEST_F(EngineStartup, ANullModuleStartsBesideTheExecutableWithTheFixedSettings) {
  cef_main_process_init(nullptr);
  const ceftest::SettingsRecord s = ceftest::LastSettings();
  ASSERT_TRUE(s.received);
  const std::wstring dir = Directory(ExePath());
  EXPECT_EQ(s.browser_subprocess_path, dir + L"\\cef_browser.exe");
  EXPECT_EQ(s.cache_path, dir + L"\\cache_data");
  EXPECT_EQ(s.resources_dir_path, dir + L"\\resources");
  EXPECT_EQ(s.locale, L"");
  EXPECT_EQ(s.main_args_instance, nullptr);
  EXPECT_EQ(s.no_sandbox, 1);
  EXPECT_EQ(s.multi_threaded_message_loop, 1);
  EXPECT_EQ(s.log_severity, LOGSEVERITY_WARNING);
  EXPECT_EQ(s.background_color, 0x7F3C3C3Cu);
  // The comparison covers order as well as content, so a start that sets one more field fails here
  // until the list is extended. The locale is absent because none was stored.
  EXPECT_EQ(s.non_default_fields,
            (std::vector<std::string>{"no_sandbox", "browser_subprocess_path",
                                      "multi_threaded_message_loop", "cache_path",
                                      "log_severity", "resources_dir_path", "background_color"}));
  EXPECT_TRUE(ceftest::IsRunning());
}

TEST_F(EngineStartup, LocaleAndHelperOverrideCountOnlyOnTheStartingCall) {
  StoreStartupSettings(L"en_gb", L"E:\\tools\\engine_helper.exe");
  cef_main_process_init(nullptr);
  ceftest::SettingsRecord s = ceftest::LastSettings();
  EXPECT_EQ(s.locale, L"en_gb");
  EXPECT_EQ(s.browser_subprocess_path, L"E:\\tools\\engine_helper.exe");
  // The override replaces the helper path alone; the cache still sits beside the executable.
  EXPECT_EQ(s.cache_path, Directory(ExePath()) + L"\\cache_data");

  // Stored after the start: no effect until a start that follows a shutdown.
  StoreStartupSettings(L"de_de", L"F:\\other.exe");
  // Both the module and the stored settings differ from the first call, yet neither counts while
  // the application object exists.
  cef_main_process_init(::GetModuleHandleW(L"kernel32.dll"));
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_EQ(ceftest::LastSettings().locale, L"en_gb");

  cef_main_process_shutdown();
  // An empty text makes the override empty again; no locale leaves it empty.
  StoreStartupSettings(nullptr, L"");
  cef_main_process_init(nullptr);
  s = ceftest::LastSettings();
  // Counts add up from the last Reset, so the second start makes this 2.
  EXPECT_EQ(ceftest::Counts().initialize, 2);
  EXPECT_EQ(s.locale, L"");
  EXPECT_EQ(s.browser_subprocess_path, Directory(ExePath()) + L"\\cef_browser.exe");
}

TEST_F(EngineStartup, TheModuleOfTheStartingCallDecidesTheDirectory) {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  wchar_t path[MAX_PATH];
  const std::wstring kernelDir =
      Directory(std::wstring(path, GetModuleFileNameW(kernel, path, MAX_PATH)));
  cef_main_process_init(kernel);
  // Had this call started again, the cache path would move to the executable's directory and
  // execute_process would reach 2.
  cef_main_process_init(nullptr);
  const ceftest::SettingsRecord s = ceftest::LastSettings();
  EXPECT_EQ(s.cache_path, kernelDir + L"\\cache_data");
  EXPECT_EQ(s.main_args_instance, kernel);
  EXPECT_EQ(ceftest::Counts().execute_process, 1);
}

TEST_F(EngineStartup, ShutdownThenInitMakesANewApplicationAndHandler) {
  cef_main_process_init(nullptr);
  // Holding references keeps the old objects allocated. Otherwise a new object could reuse a freed
  // address and the inequality checks below would mean nothing.
  CefRefPtr<ClientApp> first = g_client_app;
  CefRefPtr<ClientAppExtensionHandler> firstHandler = g_extensionHandler;
  ASSERT_TRUE(first);
  cef_main_process_shutdown();
  EXPECT_FALSE(g_client_app);
  // The handler outlives its application object.
  EXPECT_EQ(g_extensionHandler.get(), firstHandler.get());

  cef_main_process_init(nullptr);
  ASSERT_TRUE(g_client_app);
  EXPECT_NE(g_client_app.get(), first.get());
  EXPECT_NE(g_extensionHandler.get(), firstHandler.get());
  // The table released the first handler: this test holds the last reference.
  EXPECT_TRUE(firstHandler->HasOneRef());
  EXPECT_EQ(ceftest::Counts().initialize, 2);
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
}

TEST_F(EngineStartup, ShutdownStopsTheEngineAtMostOnce) {
  cef_main_process_shutdown();  // nothing started
  cef_main_process_init(nullptr);
  // Shutdown clears g_client_app, so a reference is kept for calling the object's own Shutdown
  // afterwards.
  CefRefPtr<ClientApp> app = g_client_app;
  cef_main_process_shutdown();
  cef_main_process_shutdown();
  app->Shutdown();
  // Four stops were requested: before the start, after it, once more, and directly on the object.
  // Only the second reaches the engine.
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
  EXPECT_FALSE(ceftest::IsRunning());
}

TEST_F(EngineStartup, AFailedStartIsKeptAndNeverStopped) {
  ceftest::FailNextInitialize();
  cef_main_process_init(nullptr);
  // The object stays even though the engine did not start, and its presence is what blocks another
  // attempt. A shutdown has to clear it first.
  EXPECT_TRUE(g_client_app);
  EXPECT_FALSE(ceftest::IsRunning());
  cef_main_process_init(nullptr);  // the application object exists: no retry
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  cef_main_process_shutdown();
  EXPECT_EQ(ceftest::Counts().shutdown, 0);
  EXPECT_FALSE(g_client_app);
}

TEST_F(EngineStartup, AVersionMismatchIsTakenForAFinishedHelperProcess) {
  // CefExecuteProcess gives -1 in the main process and an exit code of 0 or more in a helper, so a
  // 0 makes Initialize return before any settings are passed on.
  ceftest::ForceExecuteProcessResult(0);
  CefRefPtr<ClientApp> app = new ClientApp();
  EXPECT_EQ(app->Initialize(nullptr), 0);
  EXPECT_EQ(ceftest::Counts().initialize, 0);
  EXPECT_FALSE(ceftest::LastSettings().received);
  app->Shutdown();
  EXPECT_EQ(ceftest::Counts().shutdown, 0);
}

TEST_F(EngineStartup, ApplicationObjectServesAsItsOwnProcessHandlers) {
  CefRefPtr<ClientApp> app = new ClientApp();
  EXPECT_EQ(app->GetBrowserProcessHandler().get(),
            static_cast<CefBrowserProcessHandler*>(app.get()));
  EXPECT_EQ(app->GetRenderProcessHandler().get(),
            static_cast<CefRenderProcessHandler*>(app.get()));
  EXPECT_FALSE(app->GetResourceBundleHandler());
  EXPECT_EQ(app->m_locale.length(), 0u);
  // Destroying it leaves the handler in place.
  CefRefPtr<ClientAppExtensionHandler> handler = g_extensionHandler;
  app = nullptr;
  EXPECT_EQ(g_extensionHandler.get(), handler.get());
}

TEST_F(EngineStartup, TwoThreadsRacingTheFirstInitStartOnce) {
  for (int round = 0; round < 5; ++round) {
    // Clearing the counts each round keeps the expected values at 1 instead of growing with the
    // round number.
    ceftest::Reset();
    std::atomic<int> ready{0};
    // A manual-reset event stays signalled, so a single SetEvent releases both threads.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Arg {
      std::atomic<int>* ready;
      HANDLE go;
    } arg = {&ready, go};
    // A lambda without captures converts to a thread function pointer, so everything it needs
    // comes through the argument. That argument lives on this stack frame, which is why the round
    // waits for both threads.
    auto proc = [](LPVOID p) -> DWORD {
      Arg* a = static_cast<Arg*>(p);
      ++*a->ready;
      WaitForSingleObject(a->go, 5000);
      cef_main_process_init(nullptr);
      return 0;
    };
    HANDLE threads[2] = {CreateThread(nullptr, 0, proc, &arg, 0, nullptr),
                         CreateThread(nullptr, 0, proc, &arg, 0, nullptr)};
    // Waiting until both threads have reported in makes their init calls start as close together
    // as possible.
    while (ready < 2)
      SwitchToThread();
    SetEvent(go);
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 10000), WAIT_OBJECT_0);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    CloseHandle(go);
    EXPECT_EQ(ceftest::Counts().initialize, 1);
    EXPECT_EQ(ceftest::Counts().execute_process, 1);
    // Without this stop the next round would find the application object and count no start at
    // all.
    cef_main_process_shutdown();
    EXPECT_EQ(ceftest::Counts().shutdown, 1);
  }
}

TEST_F(EngineStartup, SaveAllModifiedStopsTheEngine) {
  cef_main_process_init(nullptr);
  // MFC asks this before closing the main window, and TRUE lets the close go on.
  EXPECT_EQ(theApp.SaveAllModified(), TRUE);
  EXPECT_FALSE(g_client_app);
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
}

// A dialog whose template does not exist, so DoModal fails.
class MissingTemplateDialog : public CDialogEx {
 public:
  explicit MissingTemplateDialog(bool* deleted) : CDialogEx(4242, nullptr), deleted_(deleted) {}
  // Writes through the caller's pointer, so the flag must outlive the dialog.
  ~MissingTemplateDialog() override { *deleted_ = true; }
  INT_PTR DoModal() override {
    result_ = CDialogEx::DoModal();
    return result_;
  }
  // Static because the dialog is already deleted when the test reads the result.
  static INT_PTR result_;

 private:
  bool* deleted_;
};
INT_PTR MissingTemplateDialog::result_ = 0;

TEST(DialogThread, ReturnsOneAndDeletesTheDialogWhenDoModalFails) {
  bool deleted = false;
  HANDLE thread =
      CreateThread(nullptr, 0, DialogThreadProc, new MissingTemplateDialog(&deleted), 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  // The thread's code is 1 although DoModal gave -1, so the dialog result is not passed on as the
  // exit code.
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(MissingTemplateDialog::result_, -1);
  EXPECT_TRUE(deleted);
}

}  // namespace
