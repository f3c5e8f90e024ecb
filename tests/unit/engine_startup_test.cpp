// Engine start-up and the process-wide state, seen from inside.
#include <afxdialogex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cef/ClientApp.h"
#include "cef/ClientAppExtensionHandler.h"
#include "cef_test_control.h"
#include "closing_host.h"
#include "engine_state.h"
#include "ui_support/ui_test_support.h"
#include "velmora_sdk_ui.h"
#include "velmora_sdk_ui_app.h"

namespace {

// The separator itself is dropped, so callers append names that begin with a backslash:
// "D:\a\b.exe" gives "D:\a". A path with no separator comes back whole, because find_last_of then
// yields npos and substr takes everything.
std::wstring Directory(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

// The string is built from the length the call returns, not from a terminator, so a failed call
// (length 0) gives an empty path.
std::wstring ExePath() {
  wchar_t path[MAX_PATH];
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// Back to the state at load for the next test: no locale, no helper override.
void ResetStartupSettings() {
  // The login export stores both settings under this mutex, so they are cleared under it too.
  std::lock_guard<std::mutex> lock(g_cef_mutex);
  free(theApp.m_pszLocale);
  // The next reset frees this pointer again, so it must not keep the old address; freeing null
  // does nothing.
  theApp.m_pszLocale = nullptr;
  g_subprocess_path.clear();
}

// Each test starts from a reset engine and ends with a shutdown, whether or not it started or
// stopped the engine itself. The shutdown comes before the settings are cleared and the test
// engine's records are reset. The inner block ends the watch as soon as the shutdown call returns.
class EngineStartup : public ::testing::Test {
 protected:
  void SetUp() override { ceftest::Reset(); }
  void TearDown() override {
    {
      const uitest::StepWatch watch("cef_main_process_shutdown at the test's end");
      cef_main_process_shutdown();
    }
    ResetStartupSettings();
    ceftest::Reset();
  }
};

// One row of the path table: the input, the expected return value, and the expected content of the
// output string afterwards.
struct PathCase {
  const wchar_t* modulePath;
  bool found;
  const wchar_t* directory;
};

class ModuleDirectory : public ::testing::TestWithParam<PathCase> {};

TEST_P(ModuleDirectory, IsThePathBeforeTheLastSeparator) {
  // The marker text tells an output left alone from one set to empty. "\x.dll" succeeds with an
  // empty directory, while "x.dll" fails and must leave the marker in place.
  std::wstring dir = L"unchanged";
  EXPECT_EQ(ModuleDirectoryFromPath(GetParam().modulePath, dir), GetParam().found);
  EXPECT_EQ(dir, GetParam().directory);
}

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
  // Fatal, because without a recorded start the comparisons below would only look at a blank
  // record.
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
  // The whole list is compared, order included, so a setting that newly departs from its default
  // fails here even if no check above names it. The locale is absent because none was stored.
  EXPECT_EQ(s.non_default_fields,
            (std::vector<std::string>{"no_sandbox", "browser_subprocess_path",
                                      "multi_threaded_message_loop", "cache_path",
                                      "log_severity", "resources_dir_path", "background_color"}));
  EXPECT_TRUE(ceftest::IsRunning());
}

TEST_F(EngineStartup, TheModuleOfTheStartingCallDecidesTheDirectory) {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  wchar_t path[MAX_PATH];
  const std::wstring kernelDir =
      Directory(std::wstring(path, GetModuleFileNameW(kernel, path, MAX_PATH)));
  cef_main_process_init(kernel);
  // The application object already exists, so this call must change nothing: the paths stay those
  // of kernel32's directory and the helper-process check is not run a second time.
  cef_main_process_init(nullptr);
  const ceftest::SettingsRecord s = ceftest::LastSettings();
  EXPECT_EQ(s.cache_path, kernelDir + L"\\cache_data");
  EXPECT_EQ(s.main_args_instance, kernel);
  EXPECT_EQ(ceftest::Counts().execute_process, 1);
}

TEST_F(EngineStartup, ShutdownThenInitMakesANewApplicationAndHandler) {
  cef_main_process_init(nullptr);
  // These references keep the first pair alive past the shutdown. Without them a new object could
  // be given a freed one's address, and the inequality checks below would mean nothing.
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
  // The shutdown clears the global pointer, so a reference of its own is needed to call Shutdown
  // on the same object afterwards. Of the four stop attempts in this test, only the first one
  // after the start may be counted.
  CefRefPtr<ClientApp> app = g_client_app;
  cef_main_process_shutdown();
  cef_main_process_shutdown();
  app->Shutdown();
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
  EXPECT_FALSE(ceftest::IsRunning());
}

// The application object stays after the failed start, so the second init finds it and the count
// of engine starts stays at 1. The shutdown then drops the object without stopping an engine that
// never ran.
TEST_F(EngineStartup, AFailedStartIsKeptAndNeverStopped) {
  ceftest::FailNextInitialize();
  cef_main_process_init(nullptr);
  EXPECT_TRUE(g_client_app);
  EXPECT_FALSE(ceftest::IsRunning());
  cef_main_process_init(nullptr);  // the application object exists: no retry
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  cef_main_process_shutdown();
  EXPECT_EQ(ceftest::Counts().shutdown, 0);
  EXPECT_FALSE(g_client_app);
}

TEST_F(EngineStartup, AVersionMismatchIsTakenForAFinishedHelperProcess) {
  // CefExecuteProcess returns -1 in the main process; a result of 0 or more is a helper's exit
  // code. Forcing 0 makes Initialize hand back 0 before the engine is started, so no settings are
  // recorded and Shutdown has nothing to stop.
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
  // The cast picks the matching base subobject, whose address may differ from that of the object
  // as a whole.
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
    SCOPED_TRACE(round);
    // The counts checked below are per round, so they must begin at zero each time.
    ceftest::Reset();
    std::atomic<int> ready{0};
    // A manual-reset event, so that the single SetEvent lets both threads through.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    uitest::BoundedThreads threads;
    for (int t = 0; t < 2; ++t) {
      threads.Start("thread " + std::to_string(t), [&ready, go](uitest::Step& step) {
        step.Enter("its wait for the start");
        ++ready;
        WaitForSingleObject(go, 5000);
        step.Enter("cef_main_process_init");
        cef_main_process_init(nullptr);
        step.Enter("its end");
      });
    }
    // Both wait at the start line, so that the two calls meet.
    const ULONGLONG deadline = GetTickCount64() + uitest::kStuckMs;
    // The wait is bounded. If a thread never reports ready, the event is still set, so the other
    // one goes on and the join can finish.
    while (ready < 2 && GetTickCount64() < deadline)
      SwitchToThread();
    SetEvent(go);
    // Both threads use the event and the counter on this stack frame, so they are joined before
    // the handle is closed and the round ends.
    threads.Join();
    CloseHandle(go);
    EXPECT_EQ(ceftest::Counts().initialize, 1);
    EXPECT_EQ(ceftest::Counts().execute_process, 1);
    {
      const uitest::StepWatch watch("cef_main_process_shutdown after the race of round " +
                                    std::to_string(round));
      // Also clears the application object. Left in place, it would make both calls of the next
      // round return without a start.
      cef_main_process_shutdown();
    }
    EXPECT_EQ(ceftest::Counts().shutdown, 1);
  }
}

TEST_F(EngineStartup, SaveAllModifiedStopsTheEngine) {
  cef_main_process_init(nullptr);
  // MFC asks this before it closes the application, and TRUE lets the closing go on. The engine is
  // stopped as part of the answer.
  EXPECT_EQ(theApp.SaveAllModified(), TRUE);
  EXPECT_FALSE(g_client_app);
  EXPECT_EQ(ceftest::Counts().shutdown, 1);
}

// ---------------------------------------------------------------------------
// The start-up settings as the login export stores them

const wchar_t kLoginPage[] = L"https://login.example/";

// A host object with a helper path of its own.
class LoginHost : public ClosingHost {
 public:
  // Only the pointer is kept here, so the text must live as long as the host may be read; the
  // tests pass literals or null.
  explicit LoginHost(const wchar_t* helperPath) { subprocess_path = helperPath; }
};

// The login export opens a real window; each test closes what it opened.
class LoginExport : public EngineStartup {
 protected:
  // Checks that the previous test left nothing stored. A leftover helper path would matter, since
  // a null helper keeps the earlier one.
  void SetUp() override {
    EngineStartup::SetUp();
    std::lock_guard<std::mutex> lock(g_cef_mutex);
    ASSERT_EQ(theApp.m_pszLocale, nullptr);
    ASSERT_TRUE(g_subprocess_path.empty());
  }
  void TearDown() override {
    // A window a failed test left open goes first; a host whose window
    // would not close is never freed under it.
    for (std::unique_ptr<LoginHost>& host : hosts_) {
      // A hook that is set together with no on_close means the window is still open. Hosts whose
      // window never got as far as writing its hook are skipped.
      if (host->close_function != nullptr && host->closes == 0 && !Close(*host)) {
        ADD_FAILURE() << "a login window did not close";
        host.release();
      }
    }
    // Runs after the windows are closed, so the count below sees engine objects that outlived both
    // their window and the shutdown.
    EngineStartup::TearDown();
    EXPECT_EQ(ceftest::LiveObjectTotal(), 0);
  }

  // The vector holds pointers, so the returned reference stays valid when later hosts are added.
  LoginHost& NewHost(const wchar_t* helperPath) {
    hosts_.push_back(std::make_unique<LoginHost>(helperPath));
    return *hosts_.back();
  }

  // The export, then a wait for the window's browser.
  static ::testing::AssertionResult Open(LoginHost& host, const wchar_t* locale) {
    // Read before the export runs. With the engine stopped the count is taken as 0, as the export
    // will start it afresh: the first window then gets id 1, and a second one opened meanwhile
    // sees 1 here and gets id 2.
    const int before = ceftest::IsRunning() ? ceftest::CreatedBrowserCount() : 0;
    show_login_browser(&host, kLoginPage, locale);
    return Created(host, before);
  }
  // The id is derived from the count, which holds only while windows are opened one at a time.
  // Called directly when the export ran on another thread.
  static ::testing::AssertionResult Created(LoginHost& host, int before) {
    if (!ceftest::WaitForBrowsersCreated(before + 1))
      return ::testing::AssertionFailure() << "no browser for the login window";
    host.browser_id = before + 1;
    return ::testing::AssertionSuccess();
  }
  // Through the hook the window wrote before it made its browser; returns
  // once the window told its host and its thread and browser are gone.
  static ::testing::AssertionResult Close(LoginHost& host) {
    if (host.close_function == nullptr)
      return ::testing::AssertionFailure() << "no close hook";
    {
      const uitest::StepWatch watch("the close hook");
      host.close_function(host.close_context, L"close", nullptr);
    }
    // This wait must come first: on_close stores the thread handle and then sets the event, so the
    // handle may still be null before that.
    if (WaitForSingleObject(host.closed, ceftest::kDefaultTimeoutMs) != WAIT_OBJECT_0)
      return ::testing::AssertionFailure() << "no on_close";
    if (WaitForSingleObject(host.dialog_thread, ceftest::kDefaultTimeoutMs) != WAIT_OBJECT_0)
      return ::testing::AssertionFailure() << "the dialog thread did not end";
    // An id of 0 means no browser was ever seen for this host, so there is none to wait for.
    if (host.browser_id != 0 && !ceftest::WaitForBrowserClosed(host.browser_id))
      return ::testing::AssertionFailure() << "the browser did not close";
    // Checked last, once the dialog thread has ended, so that a second on_close from that thread
    // would have been counted.
    if (host.closes != 1)
      return ::testing::AssertionFailure() << host.closes << " on_close calls";
    return ::testing::AssertionSuccess();
  }

  static std::wstring DefaultHelper() { return Directory(ExePath()) + L"\\cef_browser.exe"; }

  std::vector<std::unique_ptr<LoginHost>> hosts_;
};

struct StoreCase {
  const char* label;
  // Given to an earlier window, whose engine start is stopped again.
  bool earlier;
  const wchar_t* earlier_locale;
  const wchar_t* earlier_helper;
  // Given now.
  const wchar_t* locale;
  const wchar_t* helper;
  // Stored (null: no locale), and what the start then gets (null: the default helper).
  const wchar_t* stored_locale;
  // Never null in the table, as it is compared with a std::wstring; empty stands for no override.
  const wchar_t* stored_helper;
  const wchar_t* start_locale;
  const wchar_t* start_helper;
};
// GoogleTest finds this by name and prints the label instead of the raw bytes of the row.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.label; }

class StoredSettings : public LoginExport, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoredSettings, ReachTheStartThatFollows) {
  const StoreCase& c = GetParam();
  if (c.earlier) {
    LoginHost& earlier = NewHost(c.earlier_helper);
    ASSERT_TRUE(Open(earlier, c.earlier_locale));
    ASSERT_TRUE(Close(earlier));
    // Stops the engine but leaves the stored locale and helper, which is what lets an earlier
    // window's values reach the next start.
    cef_main_process_shutdown();
    ASSERT_FALSE(ceftest::IsRunning());
  }
  // 1 after an earlier window, otherwise 0; the window opened next must add exactly one start.
  const int startsBefore = ceftest::Counts().initialize;

  LoginHost& host = NewHost(c.helper);
  std::wstring locale = c.locale != nullptr ? c.locale : L"";
  ASSERT_TRUE(Open(host, c.locale != nullptr ? locale.c_str() : nullptr));
  // The host's text may change once the export has returned.
  const wchar_t* const given = locale.c_str();
  // Overwrites the text at its existing length, so "en_gb" becomes "#####" in the buffer the
  // export was given. A stored pointer to that buffer would show the change; a copy still reads
  // "en_gb".
  locale.assign(locale.size(), L'#');
  {
    std::lock_guard<std::mutex> lock(g_cef_mutex);
    if (c.stored_locale == nullptr) {
      EXPECT_EQ(theApp.m_pszLocale, nullptr);
    } else {
      ASSERT_NE(theApp.m_pszLocale, nullptr);
      EXPECT_NE(theApp.m_pszLocale, given);
      EXPECT_STREQ(theApp.m_pszLocale, c.stored_locale);
    }
    EXPECT_EQ(g_subprocess_path, c.stored_helper);
  }

  EXPECT_EQ(ceftest::Counts().initialize, startsBefore + 1);
  const ceftest::SettingsRecord s = ceftest::LastSettings();
  EXPECT_EQ(s.locale, c.start_locale);
  EXPECT_EQ(s.browser_subprocess_path,
            c.start_helper != nullptr ? std::wstring(c.start_helper) : DefaultHelper());
  // The library's own module decides the other paths.
  EXPECT_EQ(s.main_args_instance, theApp.m_hInstance);
  EXPECT_EQ(s.cache_path, Directory(ExePath()) + L"\\cache_data");
  ASSERT_TRUE(Close(host));
}

// Null and empty differ. A null helper keeps "E:\tools\a.exe" from the earlier window, while an
// empty one clears it and the start falls back to the default. A null locale does not keep the
// earlier one: "de_de" is replaced by null. The labels become test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSettings,
    ::testing::Values(
        StoreCase{"LocaleAndHelper", false, nullptr, nullptr, L"en_gb",
                  L"E:\\tools\\engine_helper.exe", L"en_gb", L"E:\\tools\\engine_helper.exe",
                  L"en_gb", L"E:\\tools\\engine_helper.exe"},
        StoreCase{"NullLocaleStoresNull", true, L"de_de", nullptr, nullptr, nullptr, nullptr, L"",
                  L"", nullptr},
        StoreCase{"NullHelperKeepsTheEarlierOverride", true, L"en_gb", L"E:\\tools\\a.exe",
                  L"fr_fr", nullptr, L"fr_fr", L"E:\\tools\\a.exe", L"fr_fr",
                  L"E:\\tools\\a.exe"},
        StoreCase{"EmptyHelperClearsTheOverride", true, L"en_gb", L"E:\\tools\\a.exe", L"en_gb",
                  L"", L"en_gb", L"", L"en_gb", nullptr},
        // An empty locale is stored as given; the engine then keeps its default.
        StoreCase{"EmptyLocale", false, nullptr, nullptr, L"", nullptr, L"", L"", L"", nullptr}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return info.param.label; });

TEST_F(LoginExport, SettingsGivenWhileTheEngineRunsWaitForTheNextStart) {
  LoginHost& first = NewHost(L"E:\\tools\\first.exe");
  ASSERT_TRUE(Open(first, L"en_gb"));
  LoginHost& second = NewHost(L"F:\\second.exe");
  // The engine is already running, so this only replaces the stored values: the store now holds
  // "de_de" while the recorded start still shows "en_gb".
  ASSERT_TRUE(Open(second, L"de_de"));
  {
    std::lock_guard<std::mutex> lock(g_cef_mutex);
    ASSERT_NE(theApp.m_pszLocale, nullptr);
    EXPECT_STREQ(theApp.m_pszLocale, L"de_de");
    EXPECT_EQ(g_subprocess_path, L"F:\\second.exe");
  }
  EXPECT_EQ(ceftest::Counts().initialize, 1);
  EXPECT_EQ(ceftest::LastSettings().locale, L"en_gb");
  EXPECT_EQ(ceftest::LastSettings().browser_subprocess_path, L"E:\\tools\\first.exe");
  ASSERT_TRUE(Close(second));
  ASSERT_TRUE(Close(first));

  cef_main_process_shutdown();
  // Started directly and not through a window, so the second window's values can only come from
  // what was stored.
  cef_main_process_init(theApp.m_hInstance);
  EXPECT_EQ(ceftest::Counts().initialize, 2);
  EXPECT_EQ(ceftest::LastSettings().locale, L"de_de");
  EXPECT_EQ(ceftest::LastSettings().browser_subprocess_path, L"F:\\second.exe");
}

TEST_F(LoginExport, StoresTheSettingsOnlyUnderTheStartUpMutex) {
  LoginHost& host = NewHost(L"E:\\tools\\engine_helper.exe");
  std::unique_lock<std::mutex> lock(g_cef_mutex);
  // The export has to run on another thread, because it blocks on the mutex this one holds.
  HANDLE opener = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        show_login_browser(static_cast<LoginHost*>(p), kLoginPage, L"en_gb");
        return 0;
      },
      &host, 0, nullptr);
  ASSERT_NE(opener, nullptr);
  // Nothing may be written while the test holds the mutex. A writer that
  // skipped the lock would store at once; a shorter wait only makes a miss
  // likelier, it never makes a sound writer fail.
  EXPECT_EQ(WaitForSingleObject(opener, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(theApp.m_pszLocale, nullptr);
  EXPECT_TRUE(g_subprocess_path.empty());
  // Must come before the next wait, or the opener could never finish.
  lock.unlock();
  EXPECT_EQ(WaitForSingleObject(opener, ceftest::kDefaultTimeoutMs), WAIT_OBJECT_0);
  CloseHandle(opener);

  // The engine had not been started before the opener ran, so the count before it was 0 and this
  // window's browser is number 1.
  ASSERT_TRUE(Created(host, 0));
  {
    std::lock_guard<std::mutex> relock(g_cef_mutex);
    ASSERT_NE(theApp.m_pszLocale, nullptr);
    EXPECT_STREQ(theApp.m_pszLocale, L"en_gb");
    EXPECT_EQ(g_subprocess_path, L"E:\\tools\\engine_helper.exe");
  }
  EXPECT_EQ(ceftest::LastSettings().locale, L"en_gb");
  ASSERT_TRUE(Close(host));
}

// A dialog whose template does not exist, so DoModal fails.
class MissingTemplateDialog : public CDialogEx {
 public:
  explicit MissingTemplateDialog(bool* deleted) : CDialogEx(4242, nullptr), deleted_(deleted) {}
  ~MissingTemplateDialog() override { *deleted_ = true; }
  // Keeps the base class's result in a static member, because the dialog is already deleted when
  // the test reads it.
  INT_PTR DoModal() override {
    result_ = CDialogEx::DoModal();
    return result_;
  }
  static INT_PTR result_;

 private:
  // Points at a local of the test, which stays alive because the test waits for the thread before
  // it returns.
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
  // The exit code is the thread procedure's own 1, not DoModal's result, which is the -1 MFC
  // returns when the dialog cannot be created.
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(MissingTemplateDialog::result_, -1);
  EXPECT_TRUE(deleted);
}

}  // namespace
