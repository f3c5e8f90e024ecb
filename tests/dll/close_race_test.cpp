// Closing login windows from host threads while they start, close hooks kept
// past their window's end, and hosts starting and stopping the engine at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "dll_test_support.h"
#include "login_test_support.h"
#include "ui_support/ui_test_support.h"
#include "velmora_sdk_ui.h"

namespace logintest {
namespace {

// The close hook as a host thread sees it while the dialog thread writes it.
sdk_ui_close_function_t ReadCloseFunction(sdk_ui_callback& host) {
  return reinterpret_cast<sdk_ui_close_function_t>(InterlockedCompareExchangePointer(
      reinterpret_cast<PVOID volatile*>(&host.close_function), nullptr, nullptr));
}

TEST_F(LoginTest, AHostThatClosesTheMomentTheHookAppearsClosesEveryWindow) {
  // The hook appears while the window initialises, before its browser is
  // asked for; a close then must neither wait for the dialog's thread nor be lost.
  const int kWindows = 30;
  for (int i = 0; i < kWindows; ++i) {
    SCOPED_TRACE(i);
    RecordingHost& host = NewHost();
    std::atomic<bool> called{false};
    uitest::BoundedThreads closer;
    closer.Start("the closing host thread", [&](uitest::Step& step) {
      step.Enter("its wait for the close hook");
      const ULONGLONG deadline = GetTickCount64() + 10000;
      sdk_ui_close_function_t close = nullptr;
      while ((close = ReadCloseFunction(host)) == nullptr && GetTickCount64() < deadline)
        YieldProcessor();
      if (close != nullptr) {
        step.Enter("the close hook");
        close(host.close_context, L"close", nullptr);
        called = true;
      }
      step.Enter("its end");
    });
    {
      const uitest::StepWatch watch("show_login_browser of window " + std::to_string(i));
      show_login_browser(&host, L"https://login.example/", nullptr);
    }
    closer.Join();
    ASSERT_TRUE(called.load());
    ASSERT_TRUE(host.WaitForClose(10000));
    EXPECT_EQ(host.CountOf(HostEvent::kClose), 1u);
    ASSERT_NE(host.dialog_thread(), nullptr);
    ASSERT_EQ(WaitForSingleObject(host.dialog_thread(), 5000), WAIT_OBJECT_0);
  }
  ASSERT_TRUE(ceftest::Flush());
  for (const std::unique_ptr<RecordingHost>& host : hosts_)
    EXPECT_EQ(host->CountOf(HostEvent::kClose), 1u);
}

TEST_F(LoginTest, AKeptHookOfAClosedWindowClosesNoLaterWindow) {
  struct Hook {
    sdk_ui_close_function_t function;
    void* context;
  };
  std::vector<Hook> stale;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    RecordingHost& host = NewHost();
    LoginWindow w;
    {
      const uitest::StepWatch watch("opening the window of round " + std::to_string(round));
      ASSERT_TRUE(Open(host, &w));
    }
    const Hook own{host.close_function, host.close_context};
    ASSERT_NE(own.function, nullptr);

    // A host whose close races the page's: every earlier window's hook.
    {
      const uitest::StepWatch watch("an earlier window's close hook in round " +
                                    std::to_string(round));
      for (const Hook& hook : stale)
        hook.function(hook.context, L"close", nullptr);
    }
    ASSERT_TRUE(DrainPostedMessages(w.dialog));
    EXPECT_FALSE(host.closed()) << "an earlier window's hook closed this one";
    EXPECT_TRUE(IsWindow(w.dialog));

    {
      const uitest::StepWatch watch("the window's own close hook in round " +
                                    std::to_string(round));
      own.function(own.context, L"close", nullptr);
    }
    ASSERT_TRUE(host.WaitForClose());
    ASSERT_EQ(WaitForSingleObject(host.dialog_thread(), 5000), WAIT_OBJECT_0);
    stale.push_back(own);
  }
}

TEST_F(LoginTest, HostsStartingAndStoppingTheEngineAtOnceLeaveItStoppedAfterAFinalShutdown) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  {
    const uitest::StepWatch watch("opening the window");
    ASSERT_TRUE(Open(host, &w));
  }

  const int kThreads = 8;
  const int kRounds = 20;
  HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  uitest::BoundedThreads threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.Start("thread " + std::to_string(t), [t, start](uitest::Step& step) {
      step.Enter("its wait for the start");
      WaitForSingleObject(start, 10000);
      for (int round = 0; round < kRounds; ++round) {
        if ((round + t) % 2 == 0) {
          step.Enter("cef_main_process_init", round);
          cef_main_process_init(LibraryModule());
        } else {
          step.Enter("cef_main_process_shutdown", round);
          cef_main_process_shutdown();
        }
      }
      step.Enter("its end");
    });
  }
  SetEvent(start);
  threads.Join();
  CloseHandle(start);

  {
    const uitest::StepWatch watch("the final cef_main_process_shutdown");
    cef_main_process_shutdown();
  }
  EXPECT_FALSE(ceftest::IsRunning());
  // Every start that was made was stopped again, and none found the engine
  // already running.
  const ceftest::CallCounts counts = ceftest::Counts();
  EXPECT_GT(counts.initialize, 1);
  EXPECT_EQ(counts.initialize, counts.shutdown);
  EXPECT_TRUE(ceftest::FailedChecks().empty());

  // The window outlived its browser and still closes through its host.
  EXPECT_FALSE(host.closed());
  {
    const uitest::StepWatch watch("the close hook after the races");
    EXPECT_TRUE(host.CallClose(L"close"));
  }
  EXPECT_TRUE(host.WaitForClose());

  // A start after all that works as the first did; its browsers count anew.
  seen_browsers_.clear();
  RecordingHost& again = NewHost();
  LoginWindow w2;
  const uitest::StepWatch watch("opening a window after the races");
  ASSERT_TRUE(Open(again, &w2));
}

}  // namespace
}  // namespace logintest
