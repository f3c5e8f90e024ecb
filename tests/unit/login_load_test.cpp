// Login windows under load: pages calling and sending while hosts answer from
// their own threads (at once, later, after the close, or never) and windows
// close from host threads and from the page, round after round.
#include <afxdialogex.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cef/ClientHandler.h"
#include "cef_test_control.h"
#include "closing_host.h"
#include "ui_support/ui_test_support.h"
#include "velmora_sdk_ui.h"

namespace {

using ceftest::TestValue;

enum Policy { kAtOnce, kLater, kAfterClose, kNever };

// A host object for one window. It keeps a reference to the window's client
// from the first record on: once every record is released, the browser has
// closed and the window is gone, that reference is the last one.
class LoadHost : public ClosingHost {
 public:
  explicit LoadHost(Policy answer) : answer_(answer) {}

  void on_js_call(browser_callback_message* record) override {
    Keep(record);
    calls.fetch_add(1);
    switch (answer_) {
      case kAtOnce:
        AnswerAndRelease(record);
        break;
      case kNever:
        Release(record);
        break;
      case kLater:
      case kAfterClose: {
        std::lock_guard<std::mutex> lock(mu_);
        kept_.push_back(record);
        break;
      }
    }
  }
  void on_js_send(browser_callback_message* record) override {
    Keep(record);
    sends.fetch_add(1);
    Release(record);
  }

  // Answers and releases what it kept so far; on any thread.
  void AnswerKept() {
    std::vector<browser_callback_message*> records;
    {
      std::lock_guard<std::mutex> lock(mu_);
      records.swap(kept_);
    }
    for (browser_callback_message* record : records)
      AnswerAndRelease(record);
  }

  Policy answer() const { return answer_; }
  CefRefPtr<ClientHandler> client() {
    std::lock_guard<std::mutex> lock(mu_);
    return client_;
  }
  void DropClient() {
    std::lock_guard<std::mutex> lock(mu_);
    client_ = nullptr;
  }

  std::atomic<int> calls{0};
  std::atomic<int> sends{0};
  std::atomic<int> released{0};

 private:
  void Keep(browser_callback_message* record) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!client_)
      client_ = static_cast<ClientHandler*>(record->handler);
  }
  void AnswerAndRelease(browser_callback_message* record) {
    const wchar_t* results[] = {L"ok", L"answer"};
    record->respond(record, 2, results);
    Release(record);
  }
  void Release(browser_callback_message* record) {
    record->release(record);
    released.fetch_add(1);
  }

  const Policy answer_;
  std::mutex mu_;
  std::vector<browser_callback_message*> kept_;
  CefRefPtr<ClientHandler> client_;
};

size_t ThreadCount() {
  size_t count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  CloseHandle(snapshot);
  return count;
}

DWORD HandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

class LoginLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ceftest::Reset();
    ceftest::SetChecksFatal(false);
  }
  void TearDown() override {
    // A window a failed round left open is closed before its host goes.
    for (std::unique_ptr<LoadHost>& host : hosts_) {
      if (host->closes != 0 || host->close_function == nullptr)
        continue;
      {
        const uitest::StepWatch watch("the close hook at the test's end");
        host->close_function(host->close_context, L"close", nullptr);
      }
      if (WaitForSingleObject(host->closed, 10000) != WAIT_OBJECT_0)
        host.release();
    }
    for (std::unique_ptr<LoadHost>& host : hosts_)
      if (host)
        host->AnswerKept();
    {
      const uitest::StepWatch watch("cef_main_process_shutdown at the test's end");
      cef_main_process_shutdown();
    }
    ceftest::Reset();
  }

  // One round: kWindows windows, their pages busy, their hosts answering
  // every way there is, half closed by their host and half by their page.
  void Round(int round) {
    const int kWindows = 8;
    const int kCalls = 200;
    hosts_.clear();
    ceftest::ClearMessageLog();

    for (int i = 0; i < kWindows; ++i) {
      hosts_.push_back(std::make_unique<LoadHost>(static_cast<Policy>(i % 4)));
      LoadHost& host = *hosts_.back();
      const int before = ceftest::IsRunning() ? ceftest::CreatedBrowserCount() : 0;
      {
        const uitest::StepWatch watch("show_login_browser of window " + std::to_string(i));
        show_login_browser(&host, L"https://login.example/", nullptr);
      }
      ASSERT_TRUE(ceftest::WaitForBrowsersCreated(before + 1)) << "window " << i;
      host.browser_id = before + 1;
      ASSERT_NE(host.close_function, nullptr);
    }

    std::atomic<bool> stop{false};
    uitest::BoundedThreads threads;
    for (int i = 0; i < kWindows; ++i) {
      LoadHost* host = hosts_[i].get();
      const bool pageCloses = i >= kWindows / 2;
      // The page: calls that wait for answers and sends, until its browser
      // has gone; half the pages close their own window on the way.
      threads.Start("the page of window " + std::to_string(i),
                    [host, pageCloses, round, i](uitest::Step& step) {
        const std::wstring tag = L"cb_" + std::to_wstring(round) + L"_" + std::to_wstring(i);
        for (int k = 0; k < kCalls; ++k) {
          step.Enter("its calls and sends, call", k);
          const std::wstring n = std::to_wstring(k);
          const bool ran =
              ceftest::CallNative(host->browser_id, ceftest::kMainFrame, L"js_call_native",
                                  {TestValue::String(L"hostcall"), TestValue::Function(tag),
                                   TestValue::String(n), TestValue::String(L""),
                                   TestValue::String(L"")},
                                  2000)
                  .ran;
          ceftest::CallNative(host->browser_id, ceftest::kMainFrame, L"js_send_native",
                              {TestValue::String(L"hostsend"), TestValue::String(n),
                               TestValue::String(L""), TestValue::String(L"")},
                              2000);
          if (pageCloses && k == kCalls * 3 / 4)
            ceftest::CallNative(host->browser_id, ceftest::kMainFrame, L"js_send_native",
                                {TestValue::String(L"CloseWindow"), TestValue::String(L""),
                                 TestValue::String(L""), TestValue::String(L"")},
                                2000);
          if (!ran)
            break;
        }
        step.Enter("its end");
      });
      // The host closes the other half from a thread of its own while
      // calls are in flight.
      if (!pageCloses) {
        threads.Start("the closing host thread of window " + std::to_string(i),
                      [host, kCalls](uitest::Step& step) {
          step.Enter("its wait for calls");
          const ULONGLONG deadline = GetTickCount64() + 10000;
          while (host->calls.load() < kCalls * 3 / 4 && GetTickCount64() < deadline)
            SwitchToThread();
          step.Enter("the close hook");
          host->close_function(host->close_context, L"close", nullptr);
          step.Enter("its end");
        });
      }
    }
    // Answers that come later, while the windows are open.
    uitest::BoundedThreads answerer;
    answerer.Start("the answering host thread", [&](uitest::Step& step) {
      step.Enter("answering kept calls");
      while (!stop.load()) {
        for (std::unique_ptr<LoadHost>& host : hosts_)
          if (host->answer() == kLater)
            host->AnswerKept();
        SwitchToThread();
      }
      step.Enter("its end");
    });

    for (int i = 0; i < kWindows; ++i) {
      EXPECT_EQ(WaitForSingleObject(hosts_[i]->closed, 20000), WAIT_OBJECT_0) << "window " << i;
    }
    threads.Join();
    stop.store(true);
    answerer.Join();
    // Answers after the close, and whatever the answerer had not reached.
    for (std::unique_ptr<LoadHost>& host : hosts_)
      host->AnswerKept();

    for (int i = 0; i < kWindows; ++i) {
      LoadHost& host = *hosts_[i];
      SCOPED_TRACE(i);
      ASSERT_NE(host.dialog_thread, nullptr);
      EXPECT_EQ(WaitForSingleObject(host.dialog_thread, 10000), WAIT_OBJECT_0);
      EXPECT_TRUE(ceftest::WaitForBrowserClosed(host.browser_id, 10000));
      EXPECT_EQ(host.closes.load(), 1);
      EXPECT_GT(host.calls.load(), 0);
      EXPECT_EQ(host.released.load(), host.calls.load() + host.sends.load());
    }
    ASSERT_TRUE(ceftest::Flush());
    // Every record was released once: the host's own reference to each
    // client is the last one left, and dropping it frees the client here.
    for (int i = 0; i < kWindows; ++i) {
      CefRefPtr<ClientHandler> client = hosts_[i]->client();
      ASSERT_TRUE(client) << "window " << i;
      hosts_[i]->DropClient();
      EXPECT_TRUE(client->HasOneRef()) << "window " << i << ": a record or the engine holds it";
    }
    const int live = ceftest::LiveObjectTotal();
    if (live != 0) {
      std::ostringstream left;
      for (const auto& entry : ceftest::LiveObjects())
        left << entry.first << "=" << entry.second << " ";
      ADD_FAILURE() << "round " << round << ": engine objects left: " << left.str();
    }
  }

  std::vector<std::unique_ptr<LoadHost>> hosts_;
};

TEST_F(LoginLoad, BusyWindowsClosingEveryWayLeaveNothingBehindRoundAfterRound) {
  size_t threads = 0;
  DWORD handles = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Round(round);
    if (HasFatalFailure())
      return;
    // The first round starts the engine and whatever the platform keeps;
    // later rounds add nothing to it.
    if (round == 0) {
      threads = ThreadCount();
      handles = HandleCount();
    } else {
      EXPECT_EQ(ThreadCount(), threads);
      EXPECT_LE(HandleCount(), handles);
    }
  }
}

}  // namespace
