/*
 * Gives the login-window tests their host side: polled waits, window measurements, a replaced
 * operator delete that watches one address, a recording callback object, a window to follow and
 * the fixture. LoginTest::Open passes a RecordingHost to show_login_browser and finds the dialog
 * through the engine's browser list. The library's callbacks then append HostEvents under the
 * host's mutex, while the test thread waits on its condition variable. TearDown relies on its
 * order: windows, dialog threads, browsers, engine shutdown, leftover counts, and the hosts last,
 * because a live window may still call its host.
 */
#include "login_test_support.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>

#include "ui_support/ui_test_support.h"

namespace {

// The address being watched, or null when no watch is armed. The three values are atomic because a
// delete can run on a different thread from the test that reads them.
std::atomic<const void*> g_watchedBlock{nullptr};
std::atomic<int> g_watchedDeletions{0};
std::atomic<size_t> g_watchedSize{0};

// The exchange disarms the watch on the first match, so a later block that malloc places at the
// same address is not counted. One WatchDeletion therefore yields a count of 0 or 1.
void NoteDeletion(void* block, size_t size) {
  const void* expected = block;
  // A disarmed watch holds null, so without the null test a plain delete of a null pointer would
  // match it and be counted.
  if (block != nullptr && g_watchedBlock.compare_exchange_strong(expected, nullptr)) {
    // Stored before the count goes up, so a reader that sees the count at 1 also sees the size.
    g_watchedSize.store(size);
    g_watchedDeletions.fetch_add(1);
  }
}

}  // namespace

// This program's operator delete, so a test can see the default on_close
// free its object. Blocks come from operator new, which uses malloc.
void operator delete(void* block) noexcept {
  // The unsized form has no size to report; 0 stands for that.
  NoteDeletion(block, 0);
  std::free(block);
}

void operator delete(void* block, std::size_t size) noexcept {
  NoteDeletion(block, size);
  std::free(block);
}

namespace logintest {

void WatchDeletion(const void* block) {
  // The counters are cleared before the address is armed. In the other order a deletion landing in
  // between would be wiped out.
  g_watchedDeletions.store(0);
  g_watchedSize.store(0);
  g_watchedBlock.store(block);
}

int WatchedDeletions() { return g_watchedDeletions.load(); }
size_t WatchedDeletionSize() { return g_watchedSize.load(); }

bool WaitUntil(const std::function<bool()>& pred, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    if (pred())
      return true;
    // Tested after the predicate, so the predicate runs at least once even with a timeout of 0,
    // and a condition that comes true during the last sleep still counts.
    if (GetTickCount64() >= deadline)
      return false;
    Sleep(5);
  }
}

bool StaysTrue(const std::function<bool()>& pred, DWORD duration_ms) {
  const ULONGLONG deadline = GetTickCount64() + duration_ms;
  for (;;) {
    if (!pred())
      return false;
    // Success needs the predicate to hold at the final poll too, the one made at or after the
    // deadline. A change that comes and goes within one 5 ms sleep can pass unseen.
    if (GetTickCount64() >= deadline)
      return true;
    Sleep(5);
  }
}

DWORD UiThreadId() {
  DWORD id = 0;
  // The lambda writes a local by reference, so this depends on RunOn returning after the lambda
  // has run. An id left at 0, which no thread has, tells the caller that it did not run.
  ceftest::RunOn(TID_UI, [&id] { id = GetCurrentThreadId(); });
  return id;
}

std::wstring WindowText(HWND hwnd) {
  // Holds 511 characters and the terminator; longer captions are cut. A failed read leaves the
  // buffer empty, which looks the same as an empty caption.
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

SIZE OuterSize(HWND hwnd) {
  RECT r = {};
  // A failed call leaves the rectangle zeroed, so a window that is gone measures 0 by 0.
  GetWindowRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE ClientSize(HWND hwnd) {
  RECT r = {};
  GetClientRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool DrainPostedMessages(HWND dlg, DWORD timeout_ms) {
  // Two icons, so there is one that differs from what the window shows now. These are shared
  // system icons and are not destroyed.
  static const HICON icons[2] = {LoadIconW(nullptr, IDI_APPLICATION),
                                 LoadIconW(nullptr, IDI_WARNING)};
  DWORD_PTR current = 0;
  if (!SendMessageTimeoutW(dlg, WM_GETICON, ICON_SMALL, 0, SMTO_BLOCK, timeout_ms, &current))
    return false;
  // Anything but the first icon, including none, selects the first. On a fresh dialog the first
  // call posts the application icon, the next call reads it back and posts the warning icon, and
  // so on in turn.
  const HICON next = reinterpret_cast<HICON>(current) == icons[0] ? icons[1] : icons[0];
  // Posted rather than sent, so it queues behind the messages posted earlier; once its icon shows,
  // those have been taken from the queue.
  if (!PostMessageW(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(next)))
    return false;
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    // An earlier message may have closed the window. Callers use this false result to notice an
    // unexpected close.
    if (!IsWindow(dlg))
      return false;
    DWORD_PTR shown = 0;
    // A sent message can overtake posted ones, so an early answer may still carry the old icon;
    // the loop asks again until the new one appears.
    if (SendMessageTimeoutW(dlg, WM_GETICON, ICON_SMALL, 0, SMTO_BLOCK, 500, &shown) &&
        reinterpret_cast<HICON>(shown) == next)
      return true;
    if (GetTickCount64() >= deadline)
      return false;
    Sleep(5);
  }
}

bool SyncWithWindowThread(HWND hwnd, DWORD timeout_ms) {
  DWORD_PTR result = 0;
  // WM_NULL has no effect of its own. Being sent, it can pass messages that are still queued, so
  // use DrainPostedMessages when those have to be handled first.
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, timeout_ms, &result) != 0;
}

namespace {

bool IsDialogClass(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return wcscmp(name, L"#32770") == 0;
}

BOOL CALLBACK CollectDialogs(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // EnumWindows also lists the top-level windows of other processes, whose dialogs share this
  // system class, hence the process check.
  if (pid == GetCurrentProcessId() && IsDialogClass(hwnd))
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK FirstDialog(HWND hwnd, LPARAM param) {
  if (!IsDialogClass(hwnd))
    return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  // Stops the enumeration at the first match. EnumThreadWindows then returns FALSE as well, which
  // is why DialogOfThread looks at the handle and not at the return value.
  return FALSE;
}

}  // namespace

std::vector<HWND> LibraryDialogs() {
  std::vector<HWND> found;
  EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND DialogOfThread(DWORD thread_id) {
  HWND found = nullptr;
  EnumThreadWindows(thread_id, FirstDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// ---------------------------------------------------------------------------
// RecordingHost

RecordingHost::RecordingHost(CallPolicy policy, std::vector<std::wstring> answer)
    : policy_(policy), answer_(std::move(answer)) {}

RecordingHost::~RecordingHost() {
  // Records that the test did not collect with TakeKept are released here, so they do not show up
  // as leftovers.
  for (browser_callback_message* record : kept_)
    record->release(record);
  if (dialog_thread_ != nullptr)
    CloseHandle(dialog_thread_);
}

// Must run on the thread that made the callback, since it stores the current thread id. Strings
// are copied, with L"(null)" for null ones, so the event outlives the record. The record pointer
// is kept for comparing identity and must not be followed after release.
HostEvent RecordingHost::RecordOf(HostEvent::Kind kind,
                                  const browser_callback_message* message) const {
  HostEvent event;
  event.kind = kind;
  event.thread = GetCurrentThreadId();
  const HWND dialog = watched_.load();
  // Also false when nothing is watched yet, as for callbacks that arrive before Open has called
  // Watch.
  event.window_existed = dialog != nullptr && IsWindow(dialog);
  if (message != nullptr) {
    event.record = message;
    event.method = message->method != nullptr ? message->method : L"(null)";
    for (int i = 0; i < message->argc; ++i)
      event.argv.push_back(message->argv[i] != nullptr ? message->argv[i] : L"(null)");
    event.callback_id = message->callback_id;
    event.respond_set = message->respond != nullptr;
    event.user_data_set = message->user_data != nullptr;
  }
  return event;
}

void RecordingHost::Add(HostEvent event) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(std::move(event));
  }
  // Notified after the lock is dropped, so a woken waiter does not block on the mutex at once.
  cv_.notify_all();
}

void RecordingHost::on_close(int code) {
  HostEvent event = RecordOf(HostEvent::kClose, nullptr);
  event.code = code;
  HANDLE thread = nullptr;
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it, so a real handle
  // is needed for another thread to wait on. SYNCHRONIZE is enough for waiting.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                  SYNCHRONIZE, FALSE, 0);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A second close keeps the first handle and drops the new one, but is still recorded, so tests
    // that count closes see it.
    if (dialog_thread_ == nullptr)
      dialog_thread_ = thread;
    else
      CloseHandle(thread);
  }
  // Added last: once WaitForClose returns true, dialog_thread() is already set.
  Add(std::move(event));
}

void RecordingHost::on_event(const wchar_t* name, const wchar_t* data) {
  HostEvent event = RecordOf(HostEvent::kEvent, nullptr);
  event.name = name != nullptr ? name : L"(null)";
  event.data = data != nullptr ? data : L"(null)";
  Add(std::move(event));
}

void RecordingHost::on_js_call(browser_callback_message* message) {
  Add(RecordOf(HostEvent::kJsCall, message));
  if (policy_ == kKeep) {
    std::lock_guard<std::mutex> lock(mu_);
    kept_.push_back(message);
    return;
  }
  // These pointers borrow from answer_, which is const and lives as long as the host, so they stay
  // valid during respond.
  std::vector<const wchar_t*> results;
  for (const std::wstring& s : answer_)
    results.push_back(s.c_str());
  // An empty answer becomes a count of 0 with a null array. Respond has to come before release,
  // which gives the record up.
  message->respond(message, static_cast<int>(results.size()),
                   results.empty() ? nullptr : results.data());
  message->release(message);
}

void RecordingHost::on_js_send(browser_callback_message* message) {
  Add(RecordOf(HostEvent::kJsSend, message));
  message->release(message);
}

std::vector<HostEvent> RecordingHost::Events() const {
  // Returns a copy, so the caller can walk the events without the lock while callbacks keep adding
  // more.
  std::lock_guard<std::mutex> lock(mu_);
  return events_;
}

std::vector<HostEvent> RecordingHost::EventsOf(HostEvent::Kind kind) const {
  std::vector<HostEvent> out;
  for (const HostEvent& e : Events())
    if (e.kind == kind)
      out.push_back(e);
  return out;
}

size_t RecordingHost::CountOf(HostEvent::Kind kind) const { return EventsOf(kind).size(); }

bool RecordingHost::WaitForCount(HostEvent::Kind kind, size_t count, DWORD timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Counts here instead of through CountOf, which would lock the same non-recursive mutex again.
  // Having more events than asked for also passes, so exact counts need a separate check.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    size_t n = 0;
    for (const HostEvent& e : events_)
      n += e.kind == kind ? 1 : 0;
    return n >= count;
  });
}

std::vector<browser_callback_message*> RecordingHost::TakeKept() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<browser_callback_message*> out;
  // The swap empties kept_, so the destructor does not release these records a second time; the
  // caller now has to.
  out.swap(kept_);
  return out;
}

HANDLE RecordingHost::dialog_thread() const {
  std::lock_guard<std::mutex> lock(mu_);
  // The host keeps ownership: callers may wait on the handle but must not close it.
  return dialog_thread_;
}

bool RecordingHost::CallClose(const wchar_t* command) {
  sdk_ui_close_function_t function = close_function;
  void* context = close_context;
  if (function == nullptr)
    return false;
  function(context, command, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// HostWindow

namespace {

// Private messages from the WM_APP range, clear of system and control messages. They are sent, so
// the work runs on the window's own thread and the handler's return value goes back to the caller.
const UINT kBringToForeground = WM_APP + 1;
const UINT kMinimise = WM_APP + 2;
const UINT kRestore = WM_APP + 3;
const wchar_t kHostClass[] = L"LoginTestHostWindow";

}  // namespace

HostWindow::HostWindow(bool minimised) : minimised_(minimised) {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  // Waits until the thread has tried to create the window, so hwnd() can be read as soon as the
  // constructor returns. It is null if creation failed.
  WaitForSingleObject(ready_, 5000);
}

HostWindow::~HostWindow() {
  // DestroyWindow works just on the owning thread, so the close is posted. WM_CLOSE destroys the
  // window, WM_DESTROY posts the quit message, the loop ends and the wait below returns.
  if (hwnd_ != nullptr)
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
  }
  CloseHandle(ready_);
}

DWORD WINAPI HostWindow::ThreadMain(LPVOID param) {
  HostWindow* self = static_cast<HostWindow*>(param);
  static std::once_flag registered;
  // The class belongs to the process and is shared by later HostWindows; registering it again
  // would fail.
  std::call_once(registered, [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);
  });
  self->hwnd_ = CreateWindowExW(0, kHostClass, L"host window", WS_OVERLAPPEDWINDOW, 200, 150, 500,
                                400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (self->hwnd_ != nullptr)
    ShowWindow(self->hwnd_, self->minimised_ ? SW_SHOWMINNOACTIVE : SW_SHOW);
  // Set even when creation failed, so the constructor does not sit out its 5 seconds.
  SetEvent(self->ready_);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

LRESULT CALLBACK HostWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kBringToForeground:
      if (IsIconic(hwnd))
        ShowWindow(hwnd, SW_RESTORE);
      SetForegroundWindow(hwnd);
      // Windows may refuse a foreground change, so the sender gets the state actually reached and
      // not the outcome of the call.
      return GetForegroundWindow() == hwnd;
    case kMinimise: {
      ShowWindow(hwnd, SW_MINIMIZE);
      // Windows hands the foreground to the next application; Wine without a
      // window manager leaves it on the minimised window, so a stand-in for
      // that other application takes it here.
      HWND other = static_cast<HWND>(GetPropW(hwnd, L"other application"));
      // Created at the first minimise, then kept as a window property and reused by later ones.
      if (other == nullptr) {
        other = CreateWindowExW(WS_EX_TOOLWINDOW, kHostClass, L"other application", WS_POPUP,
                                0, 0, 40, 40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetPropW(hwnd, L"other application", other);
      }
      ShowWindow(other, SW_SHOW);
      SetForegroundWindow(other);
      return IsIconic(hwnd) && GetForegroundWindow() != hwnd;
    }
    case kRestore:
      ShowWindow(hwnd, SW_RESTORE);
      return !IsIconic(hwnd);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (HWND other = static_cast<HWND>(RemovePropW(hwnd, L"other application")))
        DestroyWindow(other);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool HostWindow::BringToForeground() {
  DWORD_PTR result = 0;
  // False both on a timeout and when the handler returned 0, that is, when the window did not
  // reach the foreground.
  return SendMessageTimeoutW(hwnd_, kBringToForeground, 0, 0, SMTO_BLOCK, 3000, &result) &&
         result != 0;
}

bool HostWindow::Minimise() {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd_, kMinimise, 0, 0, SMTO_BLOCK, 3000, &result) && result != 0;
}

bool HostWindow::Restore() {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd_, kRestore, 0, 0, SMTO_BLOCK, 3000, &result) && result != 0;
}

// ---------------------------------------------------------------------------
// LoginTest

void LoginTest::SetUp() {
  ceftest::Reset();
  ceftest::SetChecksFatal(false);
  seen_browsers_.clear();
}

RecordingHost& LoginTest::NewHost(RecordingHost::CallPolicy policy,
                                  std::vector<std::wstring> answer) {
  // Held by pointer, so the returned reference, and the address the library gets, stay valid when
  // the vector grows.
  hosts_.emplace_back(new RecordingHost(policy, std::move(answer)));
  return *hosts_.back();
}

::testing::AssertionResult LoginTest::Open(RecordingHost& host, LoginWindow* out,
                                           const wchar_t* url) {
  // Read before the window is requested, so the wait is for one more browser than now: with one
  // window open, it waits for a count of 2.
  const int before = ceftest::IsRunning() ? ceftest::CreatedBrowserCount() : 0;
  show_login_browser(&host, url, nullptr);
  if (!ceftest::WaitForBrowsersCreated(before + 1))
    return ::testing::AssertionFailure() << "no browser was created for the login window";

  // Picks the highest id that is neither a popup nor from an earlier Open. With 1 already seen, 2
  // a popup and 3 new, it picks 3.
  ceftest::BrowserInfo info;
  for (const ceftest::BrowserInfo& b : ceftest::Browsers())
    if (!b.popup && b.id > info.id && seen_browsers_.count(b.id) == 0)
      info = b;
  if (info.id == 0)
    return ::testing::AssertionFailure() << "the new browser is not listed";
  seen_browsers_.insert(info.id);
  LoginWindow w;
  w.browser_id = info.id;
  w.browser_window = ceftest::BrowserWindow(info.id);
  w.dialog = GetAncestor(w.browser_window, GA_ROOT);
  // If the browser window is its own root, it is top-level and has no dialog around it.
  if (w.browser_window == nullptr || w.dialog == nullptr || w.dialog == w.browser_window)
    return ::testing::AssertionFailure() << "the browser's window has no top-level parent";
  if (GetParent(w.browser_window) != w.dialog || info.parent != w.dialog)
    return ::testing::AssertionFailure() << "the browser is not a direct child of the login window";
  w.dialog_thread = GetWindowThreadProcessId(w.dialog, nullptr);
  host.Watch(w.dialog);
  *out = w;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult LoginTest::OpenWithoutBrowser(RecordingHost& host, LoginWindow* out,
                                                         const wchar_t* url) {
  show_login_browser(&host, url, nullptr);
  if (!host.WaitForCount(HostEvent::kEvent, 1))
    return ::testing::AssertionFailure() << "no event reached the host";
  const HostEvent log = host.EventsOf(HostEvent::kEvent)[0];
  LoginWindow w;
  w.dialog_thread = log.thread;
  // No browser leads to the window here, so the dialog is looked up through the thread that
  // delivered the event, and polled for in case it is not listed yet.
  if (!WaitUntil([&] { return (w.dialog = DialogOfThread(log.thread)) != nullptr; }))
    return ::testing::AssertionFailure() << "the event's thread owns no dialog";
  host.Watch(w.dialog);
  *out = w;
  return ::testing::AssertionSuccess();
}

void LoginTest::TearDown() {
  // Close whatever is still open through the host's own road.
  for (std::unique_ptr<RecordingHost>& host : hosts_) {
    // A host that was never given a window also counts as not closed and fails the wait below, so
    // a test should open a window for each host it makes.
    if (host->closed())
      continue;
    {
      const uitest::StepWatch watch("the close hook at the test's end");
      host->CallClose(L"close");
    }
    if (!host->WaitForClose(5000)) {
      ADD_FAILURE() << "a login window did not close";
      host.release();  // the window may still call it; never free it under it
    }
  }
  for (std::unique_ptr<RecordingHost>& host : hosts_) {
    if (!host || host->dialog_thread() == nullptr)
      continue;
    // on_close runs on the dialog thread itself, so the close event can arrive while that thread
    // is still finishing. Waiting for its end keeps it from running on into the engine shutdown.
    // Hosts released above are null and skipped.
    EXPECT_EQ(WaitForSingleObject(host->dialog_thread(), 5000), WAIT_OBJECT_0)
        << "a dialog thread is still running";
  }
  for (HANDLE thread : extra_threads_) {
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0)
        << "a dialog thread is still running";
    CloseHandle(thread);
  }
  extra_threads_.clear();
  EXPECT_TRUE(WaitUntil([] { return LibraryDialogs().empty(); })) << "a dialog window is left";

  // Popups outlive their opener's window; close them as a user would.
  for (const ceftest::BrowserInfo& b : ceftest::Browsers())
    ceftest::CloseBrowser(b.id, true);
  // Takes ids to run from 1 to the number created, so with three browsers it waits for 1, 2 and 3,
  // including those that closed earlier.
  const int created = ceftest::CreatedBrowserCount();
  for (int id = 1; id <= created; ++id)
    EXPECT_TRUE(ceftest::WaitForBrowserClosed(id)) << "browser " << id << " did not close";
  EXPECT_TRUE(ceftest::Browsers().empty());

  {
    const uitest::StepWatch watch("cef_main_process_shutdown at the test's end");
    cef_main_process_shutdown();
  }
  // Read after the shutdown, so objects the engine frees while stopping do not count as left over.
  const int live = ceftest::LiveObjectTotal();
  if (live != 0) {
    std::ostringstream left;
    for (const auto& entry : ceftest::LiveObjects())
      left << entry.first << "=" << entry.second << " ";
    ADD_FAILURE() << "engine objects left: " << left.str();
  }
  const std::vector<std::string> checks = ceftest::FailedChecks();
  for (const std::string& check : checks)
    ADD_FAILURE() << "failed engine check: " << check;
  // Runs after the counts and failed checks have been read.
  ceftest::Reset();
  hosts_.clear();
}

}  // namespace logintest
