// Host-side helpers for the login-window tests: a recording callback object,
// finding the login window of a browser, a host window to follow, bounded
// waits and the fixture that leaves nothing behind.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "velmora_sdk_ui.h"

namespace logintest {

// Polls |pred| every few milliseconds until it holds or |timeout_ms| passed.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeout_ms = 3000);
// True when |pred| holds at every poll for |duration_ms|: for things that
// must not happen, checked over several follow-timer ticks.
bool StaysTrue(const std::function<bool()>& pred, DWORD duration_ms);

// The engine's UI thread.
DWORD UiThreadId();

std::wstring WindowText(HWND hwnd);
SIZE OuterSize(HWND hwnd);
SIZE ClientSize(HWND hwnd);

// Returns once |dlg|'s thread has handled every message posted to it before
// this call (a posted WM_SETICON, read back with a sent WM_GETICON). False
// when the window went away meanwhile or time ran out.
bool DrainPostedMessages(HWND dlg, DWORD timeout_ms = 3000);
// A sent round trip: the dialog thread is back in its message loop, so no
// handler that started before this call is still running.
bool SyncWithWindowThread(HWND hwnd, DWORD timeout_ms = 3000);

// The library's dialog windows (class #32770) of this process, visible or not.
std::vector<HWND> LibraryDialogs();
// The dialog window owned by a thread, or null.
HWND DialogOfThread(DWORD thread_id);

// What reached the host.
struct HostEvent {
  enum Kind { kClose, kEvent, kJsCall, kJsSend };
  Kind kind = kClose;
  DWORD thread = 0;
  bool window_existed = false;  // the watched login window at the time of the call
  int code = 0;                 // on_close
  std::wstring name, data;      // on_event
  // on_js_call / on_js_send: a copy of the record.
  const browser_callback_message* record = nullptr;
  std::wstring method;
  std::vector<std::wstring> argv;
  int callback_id = 0;
  bool respond_set = false;
  bool user_data_set = false;
};

// A host callback object that records every call. Page calls are answered at
// once with |answer| (or kept for the test to answer later), sends released.
class RecordingHost : public sdk_ui_callback {
 public:
  enum CallPolicy { kAnswerAtOnce, kKeep };
  explicit RecordingHost(CallPolicy policy = kAnswerAtOnce,
                         std::vector<std::wstring> answer = {L"host answer"});
  virtual ~RecordingHost();

  void on_close(int code) override;
  void on_event(const wchar_t* name, const wchar_t* data) override;
  void on_js_call(browser_callback_message* message) override;
  void on_js_send(browser_callback_message* message) override;

  // The login window whose existence each call records.
  void Watch(HWND dialog) { watched_.store(dialog); }
  HWND watched() const { return watched_.load(); }

  std::vector<HostEvent> Events() const;
  std::vector<HostEvent> EventsOf(HostEvent::Kind kind) const;
  size_t CountOf(HostEvent::Kind kind) const;
  bool WaitForCount(HostEvent::Kind kind, size_t count, DWORD timeout_ms = 3000) const;
  bool WaitForClose(DWORD timeout_ms = 5000) const { return WaitForCount(HostEvent::kClose, 1, timeout_ms); }
  bool closed() const { return CountOf(HostEvent::kClose) != 0; }

  // Call records kept under kKeep, handed over to the caller.
  std::vector<browser_callback_message*> TakeKept();
  // The dialog thread, duplicated inside on_close; null before.
  HANDLE dialog_thread() const;

  // The close hook as the library wrote it (read on the caller's thread).
  bool CallClose(const wchar_t* command);

 private:
  HostEvent RecordOf(HostEvent::Kind kind, const browser_callback_message* message) const;
  void Add(HostEvent event);

  const CallPolicy policy_;
  const std::vector<std::wstring> answer_;
  std::atomic<HWND> watched_{nullptr};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<HostEvent> events_;
  std::vector<browser_callback_message*> kept_;
  HANDLE dialog_thread_ = nullptr;
};

// A top-level window of the host, owned and pumped by a thread of its own.
class HostWindow {
 public:
  // |minimised|: created minimised without being activated.
  explicit HostWindow(bool minimised = false);
  ~HostWindow();
  HWND hwnd() const { return hwnd_; }
  // On the window's own thread.
  bool BringToForeground();
  bool Minimise();
  bool Restore();

 private:
  static DWORD WINAPI ThreadMain(LPVOID param);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool minimised_;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  HWND hwnd_ = nullptr;
};

// A login window found through its browser.
struct LoginWindow {
  HWND dialog = nullptr;          // the login window
  HWND browser_window = nullptr;  // the engine's child window
  int browser_id = 0;
  DWORD dialog_thread = 0;
};

// Watches for the release of one block through this program's operator
// delete (the default sdk_ui_callback::on_close is compiled here, inline
// from the public header).
void WatchDeletion(const void* block);
int WatchedDeletions();
size_t WatchedDeletionSize();

// Every test starts with a fresh engine and ends with no login window, no
// dialog thread, no browser and no engine object left.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A host object owned by the fixture; it outlives its windows.
  RecordingHost& NewHost(RecordingHost::CallPolicy policy = RecordingHost::kAnswerAtOnce,
                         std::vector<std::wstring> answer = {L"host answer"});
  // show_login_browser for |host|, then waits for the window's browser. The
  // windows of a test are opened one after the other.
  ::testing::AssertionResult Open(RecordingHost& host, LoginWindow* out,
                                  const wchar_t* url = L"https://login.example/");
  // A window that gets no browser (rejected header JSON): found through the
  // thread of its "log" event.
  ::testing::AssertionResult OpenWithoutBrowser(RecordingHost& host, LoginWindow* out,
                                                const wchar_t* url = L"https://login.example/");
  // A dialog thread to wait for at the end (a callback that is not recorded).
  void AddDialogThread(HANDLE thread) { extra_threads_.push_back(thread); }

  std::vector<std::unique_ptr<RecordingHost>> hosts_;
  std::vector<HANDLE> extra_threads_;
  std::set<int> seen_browsers_;  // browsers of the windows opened so far
};

}  // namespace logintest
