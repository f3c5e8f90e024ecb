// Engine start-up: settings, threads, process types, restart.
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cef_layer_test_support.h"
#include "include/wrapper/cef_helpers.h"

namespace {

TEST(CefStringTest, EmptyStringHasNoBufferAndConversionsRoundTrip) {
  CefString empty;
  EXPECT_EQ(nullptr, empty.c_str());
  EXPECT_TRUE(empty.empty());

  // Six bytes in, four characters out: each of the two-byte sequences C3 BC and C3 9F becomes one
  // wide character.
  CefString text("gr\xC3\xBC\xC3\x9F");  // UTF-8 in
  EXPECT_EQ(std::wstring(L"gr\u00fc\u00df"), text.ToWString());
  EXPECT_EQ(std::string("gr\xC3\xBC\xC3\x9F"), text.ToString());

  const wchar_t with_null[] = {L'a', L'\0', L'b'};
  // The explicit length 3 carries the text past the null at index 1; a length found by scanning
  // would be 1.
  CefString kept(with_null, 3, true);
  EXPECT_EQ(3u, kept.length());
  EXPECT_TRUE(CefString(L"a") < CefString(L"b"));
  // "B" is 0x42 and "a" is 0x61, so the capital sorts first. A comparison that ignored case would
  // give the opposite order.
  EXPECT_TRUE(CefString(L"B") < CefString(L"a"));  // code-unit order

  CefString self(L"same");
  const CefString& alias = self;
  // Goes through a reference to make a real self-assignment. An operator that cleared its target
  // before copying would lose the text here.
  self = alias;
  EXPECT_EQ(std::wstring(L"same"), self.ToWString());
}

TEST(CefStringTest, AttachedStructGetsOwnedCopy) {
  CefSettings settings;
  // The temporary CefString wraps the struct's field and is gone at the end of the statement, as
  // is the std::wstring. The check below passes only if the field holds its own copy.
  CefString(&settings.locale) = std::wstring(L"en_gb");
  EXPECT_EQ(std::wstring(L"en_gb"),
            std::wstring(settings.locale.str, settings.locale.length));
}

class StartupTest : public EngineTest {};

TEST_F(StartupTest, ExecuteProcessInBrowserProcess) {
  CefMainArgs args(GetModuleHandleW(nullptr));
  // -1 means this is the browser process and the caller should carry on; a value of 0 or more is
  // the exit code of a finished secondary process, which the forced 0 below imitates.
  EXPECT_EQ(-1, CefExecuteProcess(args, app_.get(), nullptr));
  ceftest::ForceExecuteProcessResult(0);
  EXPECT_EQ(0, CefExecuteProcess(args, app_.get(), nullptr));
  EXPECT_EQ(2, ceftest::Counts().execute_process);
  EXPECT_EQ(std::wstring(), ceftest::LastProcessType());
  // No render-process work in the browser process.
  EXPECT_EQ(0u, log_.Count("OnWebKitInitialized"));
}

TEST_F(StartupTest, InitializeRecordsSettingsAndStartsThreads) {
  CefEnableHighDPISupport();
  CefMainArgs args(GetModuleHandleW(nullptr));
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.background_color = 0x7F3C3C3C;
  settings.log_severity = LOGSEVERITY_WARNING;
  CefString(&settings.cache_path) = std::wstring(L"C:\\x\\cache_data");
  ASSERT_TRUE(CefInitialize(args, settings, app_.get(), nullptr));
  ASSERT_TRUE(ceftest::WaitForWebKitInitialized());

  ceftest::SettingsRecord r = ceftest::LastSettings();
  EXPECT_TRUE(r.received);
  EXPECT_EQ(GetModuleHandleW(nullptr), r.main_args_instance);
  EXPECT_EQ(0x7F3C3C3Cu, r.background_color);
  EXPECT_EQ(std::wstring(L"C:\\x\\cache_data"), r.cache_path);
  // Only the five fields set above may be listed. The order is part of the check and is not the
  // order of assignment: cache_path is set last but expected third.
  const std::vector<std::string> expected = {
      "no_sandbox", "multi_threaded_message_loop", "cache_path",
      "log_severity", "background_color"};
  EXPECT_EQ(expected, r.non_default_fields);
  EXPECT_EQ(1, ceftest::Counts().enable_high_dpi);

  // Each engine thread knows itself and no other.
  for (CefThreadId id : {TID_UI, TID_IO, TID_RENDERER}) {
    // The lambda fills this array by reference on the engine thread, so it may be read only once
    // RunOn has reported success.
    bool on[3] = {false, false, false};
    ASSERT_TRUE(ceftest::RunOn(id, [&] {
      on[0] = CefCurrentlyOn(TID_UI);
      on[1] = CefCurrentlyOn(TID_IO);
      on[2] = CefCurrentlyOn(TID_RENDERER);
    }));
    EXPECT_EQ(id == TID_UI, on[0]);
    EXPECT_EQ(id == TID_IO, on[1]);
    EXPECT_EQ(id == TID_RENDERER, on[2]);
  }
  // With multi_threaded_message_loop set, the UI thread belongs to the engine and is not the
  // thread running the test.
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));

  // This event comes from the UI thread, while the earlier wait covered only the renderer's start.
  // Without waiting, the loop below could miss it and check nothing for it.
  ASSERT_TRUE(log_.WaitFor("OnContextInitialized", 1));
  std::vector<Event> events = log_.All();
  for (const Event& e : events) {
    if (e.name == "OnWebKitInitialized") {
      EXPECT_TRUE(e.on_renderer);
    }
    if (e.name == "OnContextInitialized") {
      EXPECT_TRUE(e.on_ui);
    }
  }
  EXPECT_EQ(1u, log_.Count("OnWebKitInitialized"));
  // The one extension is the one TestApp registers in OnWebKitInitialized.
  EXPECT_EQ(1u, ceftest::Extensions().size());

  // The engine holds the application while it runs, and lets it go after.
  EXPECT_FALSE(app_->HasOneRef());
  CefShutdown();
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_TRUE(app_->HasOneRef());
  EXPECT_EQ(1, ceftest::Counts().shutdown);
}

TEST_F(StartupTest, RestartAfterShutdownRunsRendererHooksAgain) {
  StartEngine();
  CefShutdown();
  StartEngine();
  // Both starts use the same app_ and log_, and the log is not cleared between them, so the count
  // is the total of the two.
  EXPECT_EQ(2u, log_.Count("OnWebKitInitialized"));
  EXPECT_EQ(2, ceftest::Counts().initialize);
}

TEST_F(StartupTest, ForcedFailureStartsNothing) {
  ceftest::FailNextInitialize();
  CefMainArgs args(GetModuleHandleW(nullptr));
  CefSettings settings;
  EXPECT_FALSE(CefInitialize(args, settings, app_.get(), nullptr));
  EXPECT_FALSE(ceftest::IsRunning());
  // A failed start must leave no reference to the application behind.
  EXPECT_TRUE(app_->HasOneRef());
  // Without a running engine, posting a task and creating a browser both report failure through
  // their return value.
  EXPECT_FALSE(CefPostTask(TID_UI, nullptr));
  CefWindowInfo info;
  CefBrowserSettings browser_settings;
  EXPECT_FALSE(CefBrowserHost::CreateBrowser(info, client_.get(), "about:blank",
                                             browser_settings, nullptr,
                                             nullptr));
}

TEST_F(StartupTest, InitializeWhileRunningAnswersTrueAndStartsNothing) {
  StartEngine();
  const ceftest::SettingsRecord first = ceftest::LastSettings();
  EventLog other_log;
  CefRefPtr<TestApp> other = new TestApp(&other_log);
  CefMainArgs args(nullptr);
  CefSettings settings;
  CefString(&settings.cache_path) = std::wstring(L"C:\\other\\cache_data");
  EXPECT_TRUE(CefInitialize(args, settings, other.get(), nullptr));
  ASSERT_TRUE(ceftest::Flush());

  EXPECT_EQ(2, ceftest::Counts().initialize);
  EXPECT_TRUE(other->HasOneRef());  // the engine did not take it
  EXPECT_EQ(0u, other_log.All().size());
  EXPECT_EQ(first.cache_path, ceftest::LastSettings().cache_path);
  EXPECT_EQ(first.main_args_instance, ceftest::LastSettings().main_args_instance);
  EXPECT_EQ(1u, log_.Count("OnWebKitInitialized"));

  // One stop ends the one engine.
  CefShutdown();
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_TRUE(app_->HasOneRef());
}

// Failed checks are recorded, not fatal, while it lives.
struct NonFatalChecks {
  NonFatalChecks() { ceftest::SetChecksFatal(false); }
  ~NonFatalChecks() { ceftest::SetChecksFatal(true); }
};

DWORD RunOnThreadOfItsOwn(const std::function<void()>& fn) {
  DWORD id = 0;
  std::thread thread([&] {
    id = GetCurrentThreadId();
    fn();
  });
  thread.join();
  return id;
}

TEST_F(StartupTest, ShutdownStopsTheEngineOnlyOnTheThreadThatStartedIt) {
  NonFatalChecks non_fatal;
  StartEngine();
  const DWORD self = GetCurrentThreadId();
  const DWORD other = RunOnThreadOfItsOwn([] { CefShutdown(); });
  EXPECT_EQ(self, ceftest::LastInitializeThread());
  EXPECT_EQ(other, ceftest::LastShutdownThread());
  EXPECT_TRUE(ceftest::IsRunning());
  EXPECT_TRUE(ceftest::RunOn(TID_UI, [] {}));
  std::vector<std::string> checks = ceftest::FailedChecks();
  ASSERT_EQ(1u, checks.size());
  EXPECT_NE(std::string::npos, checks[0].find("CefShutdown called on invalid thread"))
      << checks[0];

  CefShutdown();
  EXPECT_FALSE(ceftest::IsRunning());
  EXPECT_EQ(self, ceftest::LastShutdownThread());
  EXPECT_EQ(2, ceftest::Counts().shutdown);
  EXPECT_EQ(1u, ceftest::FailedChecks().size());
  EXPECT_TRUE(app_->HasOneRef());
}

TEST_F(StartupTest, AnEngineStartedOnAThreadThatEndedCannotBeStopped) {
  NonFatalChecks non_fatal;
  CefRefPtr<TestApp> app = app_;
  const DWORD starter = RunOnThreadOfItsOwn([app] {
    CefMainArgs args(nullptr);
    CefSettings settings;
    EXPECT_TRUE(CefInitialize(args, settings, app.get(), nullptr));
  });
  ASSERT_TRUE(ceftest::WaitForWebKitInitialized());
  EXPECT_EQ(starter, ceftest::LastInitializeThread());
  CefShutdown();
  EXPECT_TRUE(ceftest::IsRunning());
  EXPECT_EQ(1u, ceftest::FailedChecks().size());
  // Nor does a new start replace it: the engine keeps the first application.
  EXPECT_TRUE(CefInitialize(CefMainArgs(nullptr), CefSettings(), app_.get(), nullptr));
  EXPECT_EQ(1u, log_.Count("OnWebKitInitialized"));
  EXPECT_TRUE(ceftest::IsRunning());
}

TEST(RefPtrTest, ImplicitPointerConversionAndAssignment) {
  // Declared before app so that it is destroyed after it; TestApp keeps only a raw pointer to the
  // log.
  EventLog log;
  CefRefPtr<TestApp> app = new TestApp(&log);
  TestApp* raw = app;  // implicit operator T*
  EXPECT_EQ(raw, app.get());
  // Converting to the base type adds a reference to the same object, so the count seen through app
  // rises to two and falls back to one when base is cleared.
  CefRefPtr<CefApp> base = app;
  EXPECT_FALSE(app->HasOneRef());
  base = nullptr;
  EXPECT_TRUE(app->HasOneRef());
  EXPECT_TRUE(app != nullptr);
}

}  // namespace
