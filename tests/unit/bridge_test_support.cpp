/*
 * Starts and stops the engine for a test, owns the parent windows, and keeps the records that
 * clients hand over until a test answers or releases them. Configure points a client at
 * Receiver::Receive, which stores each record with a snapshot in one process-wide state under a
 * mutex; the test then reads it by index. StopEngine has a fixed order: records and waiting page
 * calls go first, then windows and browsers, then the engine, and TearDown counts live objects
 * after that. The functions at the end turn engine logs and renderer state into values a test can
 * compare.
 */
#include "bridge_test_support.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>

#include "cef/ClientAppExtensionHandler.h"
#include "include/cef_browser.h"

namespace bridgetest {

// Only the address matters: tests compare it with a record's user_data.
int g_userDataMarker = 0;

// ---------------------------------------------------------------------------
// ParentWindow

namespace {

const wchar_t kParentClass[] = L"BridgeTestParent";

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    // Ends the GetMessageW loop in ThreadMain, and with it the thread that Close waits for.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterParentClass() {
  // A class name can be registered only once per module, so the first window registers it and
  // later ones reuse it.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kParentClass;
    RegisterClassExW(&wc);
  });
}

}  // namespace

ParentWindow::ParentWindow() {
  RegisterParentClass();
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  // Waits until ThreadMain has stored hwnd_, so ok() and hwnd() can be read as soon as the
  // constructor returns. A failed thread start or a timeout leaves ok() false.
  if (thread_ == nullptr || WaitForSingleObject(ready_, ceftest::kDefaultTimeoutMs) != WAIT_OBJECT_0)
    hwnd_ = nullptr;
}

ParentWindow::~ParentWindow() {
  Close();
  if (thread_ != nullptr)
    CloseHandle(thread_);
  CloseHandle(ready_);
}

DWORD WINAPI ParentWindow::ThreadMain(LPVOID param) {
  ParentWindow* self = static_cast<ParentWindow*>(param);
  // A window belongs to the thread that creates it: its messages arrive there and no other thread
  // may destroy it. So it is created here and not in the constructor.
  HWND hwnd = CreateWindowExW(0, kParentClass, L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              0, 0, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
  self->hwnd_ = hwnd;
  SetEvent(self->ready_);
  if (hwnd == nullptr)
    return 1;
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

bool ParentWindow::Close(DWORD timeout_ms) {
  if (thread_ == nullptr)
    return true;
  // Covers a window that is already gone and one that was never created, since ThreadMain has
  // returned in both cases. It also keeps a null hwnd_ from reaching PostMessageW, which would
  // post to the calling thread's own queue.
  if (WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0)
    return true;
  // Posted rather than sent, so that the wait below is bounded by timeout_ms. DefWindowProcW
  // answers WM_CLOSE with DestroyWindow on the owning thread, which leads to WM_DESTROY in
  // ParentProc.
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  return WaitForSingleObject(thread_, timeout_ms) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------------------
// Receiver

RecordSnapshot Snapshot(const browser_callback_message* message) {
  RecordSnapshot s;
  // The raw bytes let a test find any later change to the struct with memcmp. The texts are copied
  // separately below, so a snapshot stays readable after its record is released.
  std::memcpy(s.bytes, message, sizeof(s.bytes));
  s.argc = message->argc;
  s.callback_id = message->callback_id;
  s.user_data = message->user_data;
  s.method = message->method != nullptr ? message->method : L"<null>";
  s.argv_set = message->argv != nullptr;
  // With a null argv nothing is read even if argc is above 0; argv_set tells that case from an
  // empty list.
  for (int i = 0; s.argv_set && i < message->argc; ++i)
    s.argv.push_back(message->argv[i] != nullptr ? message->argv[i] : L"<null>");
  s.release = message->release;
  s.handler = message->handler;
  s.respond = message->respond;
  s.on_ui_thread = CefCurrentlyOn(TID_UI);
  return s;
}

namespace {

// An entry stays in the list after its record is released or taken, so indexes do not shift. From
// then on the record pointer may dangle while the snapshot stays good.
struct Kept {
  browser_callback_message* record;
  RecordSnapshot snapshot;
  bool ours;  // not yet released, nor taken by the test
};

struct ReceiverState {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Kept> kept;
  int result = 1;
  std::function<void(browser_callback_message*)> hook;
};

ReceiverState& State() {
  // Never deleted, so a late Receive on an engine thread still finds a live mutex while the
  // process exits.
  static ReceiverState* state = new ReceiverState();
  return *state;
}

}  // namespace

int Receiver::Receive(browser_callback_message* message) {
  ReceiverState& st = State();
  Kept kept{message, Snapshot(message), true};
  std::function<void(browser_callback_message*)> hook;
  int result;
  {
    // The hook is copied and then run without the lock, because it may call Receiver methods that
    // take the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(st.mu);
    hook = st.hook;
    result = st.result;
  }
  if (hook)
    hook(message);
  {
    std::lock_guard<std::mutex> lock(st.mu);
    // Stored after the hook has run, so once WaitForRecords sees the record its hook has finished.
    // Inside the hook, Count does not include it yet.
    st.kept.push_back(kept);
  }
  st.cv.notify_all();
  return result;
}

void Receiver::Reset() {
  ReceiverState& st = State();
  std::vector<Kept> kept;
  {
    std::lock_guard<std::mutex> lock(st.mu);
    // The entries are moved out under the lock and released outside it, as a release can destroy a
    // client and should not do so while mu is held.
    kept.swap(st.kept);
    st.result = 1;
    st.hook = nullptr;
  }
  for (Kept& k : kept) {
    if (k.ours)
      k.record->release(k.record);
  }
}

void Receiver::SetResult(int result) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().result = result;
}

void Receiver::SetHook(std::function<void(browser_callback_message*)> hook) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().hook = std::move(hook);
}

size_t Receiver::Count() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().kept.size();
}

bool Receiver::WaitForRecords(size_t count, DWORD timeout_ms) {
  ReceiverState& st = State();
  std::unique_lock<std::mutex> lock(st.mu);
  // The predicate also covers records that came before the wait began. The result is false if the
  // count is not reached in time.
  return st.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&] { return st.kept.size() >= count; });
}

RecordSnapshot Receiver::At(size_t index) {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().kept.at(index).snapshot;
}

browser_callback_message* Receiver::Record(size_t index) {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().kept.at(index).record;
}

void Receiver::Respond(size_t index, const std::vector<const wchar_t*>& results) {
  browser_callback_message* record = Record(index);
  record->respond(record, static_cast<int>(results.size()),
                  results.empty() ? nullptr : results.data());
}

void Receiver::Release(size_t index) {
  // Going through Take clears the ours flag first, so a later Reset does not release the record a
  // second time.
  browser_callback_message* record = Take(index);
  record->release(record);
}

browser_callback_message* Receiver::Take(size_t index) {
  std::lock_guard<std::mutex> lock(State().mu);
  Kept& k = State().kept.at(index);
  k.ours = false;
  return k.record;
}

// ---------------------------------------------------------------------------
// BridgeTest

void BridgeTest::SetUp() {
  Receiver::Reset();
  ceftest::Reset();
  ceftest::SetChecksFatal(false);
  StartEngine();
}

void BridgeTest::TearDown() {
  StopEngine();
  if (check_leaks_) {
    std::ostringstream live;
    for (const auto& entry : ceftest::LiveObjects())
      live << entry.first << "=" << entry.second << " ";
    EXPECT_EQ(ceftest::LiveObjectTotal(), 0) << live.str();
  }
  std::string checks;
  for (const std::string& c : ceftest::FailedChecks())
    checks += c + "\n";
  EXPECT_EQ(checks, "");
  ceftest::Reset();
}

void BridgeTest::StartEngine() {
  cef_main_process_init(nullptr);
  // A failed ASSERT leaves only this function. A derived SetUp has to check HasFatalFailure before
  // it uses the engine.
  ASSERT_TRUE(ceftest::IsRunning());
  ASSERT_TRUE(ceftest::WaitForWebKitInitialized());
}

void BridgeTest::StopEngine() {
  Receiver::Reset();
  // The entries hold script contexts and functions, which belong to the renderer thread, so they
  // are dropped there. With the engine stopped there is no such thread and they are cleared in
  // place.
  if (ceftest::IsRunning())
    EXPECT_TRUE(ceftest::RunOn(TID_RENDERER, [] { g_requestContexts.clear(); }));
  else
    g_requestContexts.clear();

  const std::vector<ceftest::BrowserInfo> open = ceftest::Browsers();
  for (auto& parent : parents_)
    EXPECT_TRUE(parent->Close());
  for (const ceftest::BrowserInfo& b : open) {
    // A popup has a window of its own; its opener's parent does not take it along.
    const std::vector<ceftest::BrowserInfo> now = ceftest::Browsers();
    const bool still = std::any_of(now.begin(), now.end(),
                                   [&](const ceftest::BrowserInfo& n) { return n.id == b.id; });
    if (still)
      ceftest::CloseBrowser(b.id, true);
  }
  // Every close has been requested by now, so the waits overlap. CEF needs all browsers closed
  // before it is shut down.
  for (const ceftest::BrowserInfo& b : open)
    EXPECT_TRUE(ceftest::WaitForBrowserClosed(b.id)) << "browser " << b.id;
  parents_.clear();
  cef_main_process_shutdown();
}

void BridgeTest::Configure(ClientHandler* client) {
  client->SetMessageCallback(&Receiver::Receive);
  client->SetUserData(&g_userDataMarker);
}

CefRefPtr<ClientHandler> BridgeTest::NewClient() {
  CefRefPtr<ClientHandler> client = new ClientHandler();
  Configure(client.get());
  return client;
}

int BridgeTest::OpenBrowser(CefRefPtr<ClientHandler> client, const std::wstring& url,
                            ParentWindow** parent) {
  parents_.push_back(std::make_unique<ParentWindow>());
  ParentWindow* p = parents_.back().get();
  if (!p->ok()) {
    ADD_FAILURE() << "no parent window";
    return 0;
  }
  const int before = ceftest::CreatedBrowserCount();
  CefWindowInfo info;
  RECT rect = {0, 0, 400, 300};
  info.SetAsChild(p->hwnd(), rect);
  CefBrowserSettings settings;
  if (!CefBrowserHost::CreateBrowser(info, client, url, settings, nullptr, nullptr)) {
    ADD_FAILURE() << "CreateBrowser refused";
    return 0;
  }
  if (!ceftest::WaitForBrowsersCreated(before + 1)) {
    ADD_FAILURE() << "browser not created in time";
    return 0;
  }
  int id = 0;
  for (const ceftest::BrowserInfo& b : ceftest::Browsers()) {
    // The new browser is found by its parent window, which no other browser shares because each
    // call makes a new ParentWindow. On an early failure above, the caller's pointer is left as it
    // was.
    if (b.parent == p->hwnd())
      id = b.id;
  }
  EXPECT_NE(id, 0) << "no browser under the parent window";
  if (parent != nullptr)
    *parent = p;
  return id;
}

bool BridgeTest::CloseParent(ParentWindow* parent, int browser_id) {
  return parent->Close() && ceftest::WaitForBrowserClosed(browser_id);
}

// ---------------------------------------------------------------------------
// Descriptions

std::wstring Describe(const ceftest::ListElement& e) {
  switch (e.type) {
    case VTYPE_NULL: return L"null";
    case VTYPE_BOOL: return e.b ? L"b:1" : L"b:0";
    case VTYPE_INT: return L"i:" + std::to_wstring(e.i);
    case VTYPE_DOUBLE: {
      std::wostringstream s;
      // A stream prints 2.5 as "d:2.5", where to_wstring would give "d:2.500000".
      s << L"d:" << e.d;
      return s.str();
    }
    case VTYPE_STRING: return L"s:" + e.s;
    default: return L"type:" + std::to_wstring(static_cast<int>(e.type));
  }
}

std::vector<std::wstring> Describe(const std::vector<ceftest::ListElement>& elements) {
  std::vector<std::wstring> out;
  for (const ceftest::ListElement& e : elements)
    out.push_back(Describe(e));
  return out;
}

std::vector<std::wstring> Arguments(const ceftest::Invocation& invocation) {
  std::vector<std::wstring> out;
  for (const ceftest::ValueDesc& v : invocation.args) {
    if (v.kind == ceftest::TestValue::kString)
      out.push_back(v.str);
    else
      out.push_back(L"<kind " + std::to_wstring(static_cast<int>(v.kind)) + L">");
  }
  return out;
}

std::vector<ceftest::MessageRecord> SettledLog() {
  EXPECT_TRUE(ceftest::Flush());
  // Waits for as many messages as the log holds now. The log is then read again, so that the
  // returned entries carry their final delivery state.
  EXPECT_TRUE(ceftest::WaitForMessages(ceftest::MessageLog().size()));
  return ceftest::MessageLog();
}

std::vector<ceftest::MessageRecord> Logged(const std::wstring& name,
                                           ceftest::MessageRecord::Direction direction) {
  std::vector<ceftest::MessageRecord> out;
  for (const ceftest::MessageRecord& m : SettledLog()) {
    if (m.name == name && m.direction == direction)
      out.push_back(m);
  }
  return out;
}

std::vector<PendingCall> PendingCalls() {
  std::vector<PendingCall> out;
  // Read on the renderer thread, where the table is also cleared and where a context may be asked
  // whether it is valid.
  EXPECT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    for (const auto& entry : g_requestContexts) {
      PendingCall p;
      p.key = entry.first;
      p.request_id = entry.second.requestId;
      p.has_receiver = entry.second.callbackObject != nullptr;
      p.has_function = entry.second.callbackFunc != nullptr;
      p.has_context = entry.second.context != nullptr;
      p.context_valid = p.has_context && entry.second.context->IsValid();
      out.push_back(p);
    }
  }));
  return out;
}

std::vector<int> PendingIds() {
  std::vector<int> ids;
  for (const PendingCall& p : PendingCalls())
    ids.push_back(p.key);
  return ids;
}

DWORD EngineThreadId(CefThreadId thread) {
  DWORD id = 0;
  EXPECT_TRUE(ceftest::RunOn(thread, [&] { id = GetCurrentThreadId(); }));
  return id;
}

}  // namespace bridgetest
