// Shared pieces of the bridge and browser-client tests: one engine start per
// test, parent windows whose threads pump messages, browsers made with a
// ClientHandler, and a receiver that keeps bridge records for the test to
// answer and release.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cef/ClientHandler.h"
#include "cef_test_control.h"
#include "velmora_sdk_ui.h"

namespace bridgetest {

// What the tests hand to SetUserData, so a record's user_data can be told.
extern int g_userDataMarker;

// A top-level window on a thread of its own that pumps messages: the engine's
// UI thread creates the browser's child window on it, and that sends
// messages to this thread.
class ParentWindow {
 public:
  ParentWindow();
  ~ParentWindow();

  bool ok() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // Destroys the window on its own thread (the browser's child window goes
  // with it) and waits for the thread to end. True also when the window was
  // already gone, e.g. closed by the engine.
  bool Close(DWORD timeout_ms = ceftest::kDefaultTimeoutMs);

 private:
  static DWORD WINAPI ThreadMain(LPVOID param);

  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  HWND hwnd_ = nullptr;

  ParentWindow(const ParentWindow&) = delete;
  void operator=(const ParentWindow&) = delete;
};

// A record as the receiver found it.
struct RecordSnapshot {
  int argc = 0;
  int callback_id = 0;
  void* user_data = nullptr;
  std::wstring method;
  bool argv_set = false;
  std::vector<std::wstring> argv;
  browser_callback_release_t release = nullptr;
  void* handler = nullptr;
  browser_callback_respond_t respond = nullptr;
  bool on_ui_thread = false;
  unsigned char bytes[sizeof(browser_callback_message)] = {};
};
RecordSnapshot Snapshot(const browser_callback_message* message);

// The receiver a test client gets (ClientHandler::SetMessageCallback takes a
// plain function, so its state is process-wide). It keeps every record; the
// test answers and releases them, and Reset releases what is left.
class Receiver {
 public:
  static int Receive(browser_callback_message* message);

  // Releases every record still kept, then forgets them; result back to 1.
  static void Reset();
  // What Receive returns to the client.
  static void SetResult(int result);
  // Runs inside Receive on the engine's UI thread, after the snapshot.
  static void SetHook(std::function<void(browser_callback_message*)> hook);

  static size_t Count();
  static bool WaitForRecords(size_t count, DWORD timeout_ms = ceftest::kDefaultTimeoutMs);
  static RecordSnapshot At(size_t index);
  static browser_callback_message* Record(size_t index);
  static void Respond(size_t index, const std::vector<const wchar_t*>& results);
  static void Release(size_t index);
  // The test takes over the record: Reset will not release it.
  static browser_callback_message* Take(size_t index);
};

// One engine start per test, with the engine's checks recorded instead of
// ending the program. The teardown releases kept records, empties the table of
// waiting page calls (module unload would), closes every window and browser,
// stops the engine and, unless a test says otherwise, finds nothing alive.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartEngine();
  void StopEngine();

  // A client set up the way the login window sets one up.
  static CefRefPtr<ClientHandler> NewClient();
  static void Configure(ClientHandler* client);

  // Creates a browser with |client| as a child of a new parent window, waits
  // for it and returns its id (0 on failure).
  int OpenBrowser(CefRefPtr<ClientHandler> client,
                  const std::wstring& url = L"https://page.example/login.html",
                  ParentWindow** parent = nullptr);
  // Closes |parent| and waits until its browser has closed.
  bool CloseParent(ParentWindow* parent, int browser_id);

  bool check_leaks_ = true;
  std::vector<std::unique_ptr<ParentWindow>> parents_;
};

// Elements as short texts ("s:abc", "i:2", "null", "b:1", "d:1.5").
std::wstring Describe(const ceftest::ListElement& element);
std::vector<std::wstring> Describe(const std::vector<ceftest::ListElement>& elements);
// Call-back arguments as texts: a string as itself, anything else as "<kind N>".
std::vector<std::wstring> Arguments(const ceftest::Invocation& invocation);

// The message log once every logged message has been delivered.
std::vector<ceftest::MessageRecord> SettledLog();
std::vector<ceftest::MessageRecord> Logged(const std::wstring& name,
                                           ceftest::MessageRecord::Direction direction);

// The table of waiting page calls, read on the renderer thread.
struct PendingCall {
  int key = 0;
  int request_id = 0;
  bool has_receiver = false;
  bool has_function = false;
  bool has_context = false;
  bool context_valid = false;
};
std::vector<PendingCall> PendingCalls();
std::vector<int> PendingIds();

DWORD EngineThreadId(CefThreadId thread);

// Names table cases after their label.
struct ByLabel {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.label;
  }
};

}  // namespace bridgetest
