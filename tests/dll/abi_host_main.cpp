// A host compiled apart from the library (C++11, the public header alone):
// checks the binary contract as such a host sees it, then opens a login
// window through the DLL and watches the library use the object's fields and
// slots. Exit code 0 when everything holds.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "abi_host_page.h"
#include "velmora_sdk_ui.h"

namespace {

// Raised only by the two macros below, which expand in functions that main's own thread runs, so a
// plain int is enough. main turns any nonzero count into exit code 1.
int g_failures = 0;

// Carries on after a failure, so one run reports each mismatched offset instead of just the first.
// The do-while makes the macro a single statement that takes a semicolon like a call.
#define ABI_CHECK(cond)                                                     \
  do {                                                                      \
    if (!(cond)) {                                                          \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                         \
    }                                                                       \
  } while (0)

// Stops at the first failed step whose later steps depend on it.
#define ABI_REQUIRE(cond)                                                  \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                        \
      return 1;                                                            \
    }                                                                      \
  } while (0)

// Measures on a live object because sdk_ui_callback has virtual operations and so is not
// standard-layout, where offsetof is not guaranteed to work. The plain message record can use
// offsetof.
template <typename T, typename M>
size_t OffsetIn(const T& object, const M& member) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&member) -
                             reinterpret_cast<const char*>(&object));
}

// This host's own object: records which operation each slot reached.
class AbiHost : public sdk_ui_callback {
 public:
  // The -1 values mean "not reached yet": slots are numbered from 0, and 0 is also a valid close
  // code and argument count.
  AbiHost() : last_slot(-1), close_code(-1), closes(0), sends(0), send_argc(-1), calls(0) {
    // Manual reset, so the closed state stays signalled. The two events below reset themselves
    // when a wait succeeds, which lets RunWindow wait for a second send without being satisfied by
    // the first.
    closed = CreateEventW(NULL, TRUE, FALSE, NULL);
    sent = CreateEventW(NULL, FALSE, FALSE, NULL);
    echoed = CreateEventW(NULL, FALSE, FALSE, NULL);
    send_first[0] = L'\0';
    echo_name[0] = L'\0';
    echo_data[0] = L'\0';
  }

  // Leaves the object alive, unlike the default slot 0. That is required here, since one instance
  // lives on the stack and the other is a global.
  virtual void on_close(int code) {
    last_slot = 0;
    close_code = code;
    InterlockedIncrement(&closes);
    SetEvent(closed);
  }
  virtual void on_event(const wchar_t* name, const wchar_t* data) {
    last_slot = 1;
    // wcsncpy adds no terminator when the source has 63 or more characters, hence the explicit one
    // after it. The text is copied so it can be compared once the callback has returned.
    wcsncpy(echo_name, name, 63);
    echo_name[63] = L'\0';
    wcsncpy(echo_data, data, 63);
    echo_data[63] = L'\0';
    SetEvent(echoed);
  }
  virtual void on_js_call(browser_callback_message* message) {
    last_slot = 2;
    // Counted before the answer goes out, so whoever sees the answer also sees the call counted.
    InterlockedIncrement(&calls);
    const wchar_t* results[] = {L"abi answer"};
    message->respond(message, 1, results);
    // The release comes last because respond still needs the record.
    message->release(message);
  }
  virtual void on_js_send(browser_callback_message* message) {
    last_slot = 3;
    send_argc = message->argc;
    // The arguments are read before the release below ends this host's use of the record. With
    // argc 0, as in CheckSlots, argv is null and must not be indexed.
    wcsncpy(send_first, message->argc > 0 ? message->argv[0] : L"", 63);
    send_first[63] = L'\0';
    InterlockedIncrement(&sends);
    message->release(message);
    // Signalled after the fields are written, so a thread woken by it reads this send's values.
    SetEvent(sent);
  }

  volatile LONG last_slot;
  volatile LONG close_code;
  volatile LONG closes;
  volatile LONG sends;
  volatile LONG send_argc;
  volatile LONG calls;
  HANDLE closed;
  HANDLE sent;
  HANDLE echoed;
  wchar_t send_first[64];
  wchar_t echo_name[64];
  wchar_t echo_data[64];
};

// The table of virtual operations as this compiler laid it out.
void** TableOf(sdk_ui_callback* object) { return *reinterpret_cast<void***>(object); }

// On 64-bit Windows a member function gets its object pointer as an ordinary first argument, so a
// slot can be called as a free function whose first parameter is the object.
typedef void (*CloseSlot)(sdk_ui_callback*, int);
typedef void (*EventSlot)(sdk_ui_callback*, const wchar_t*, const wchar_t*);
typedef void (*RecordSlot)(sdk_ui_callback*, browser_callback_message*);

int g_fakeReleases = 0;
int g_fakeResponds = 0;
// Starts at -1 so that a 0 proves the default slot 2 really passed an empty answer.
int g_fakeRespondCount = -1;
void FakeRelease(browser_callback_message*) { ++g_fakeReleases; }
void FakeRespond(browser_callback_message*, int count, const wchar_t* const*) {
  ++g_fakeResponds;
  g_fakeRespondCount = count;
}
int g_hookCalls = 0;
void ReleaseHook(sdk_ui_callback*) { ++g_hookCalls; }

void CheckLayout() {
  // Two 4-byte ints fill bytes 0 to 7 and six 8-byte pointers follow: 8 + 6 * 8 = 56.
  ABI_CHECK(sizeof(browser_callback_message) == 56);
  ABI_CHECK(offsetof(browser_callback_message, argc) == 0);
  ABI_CHECK(offsetof(browser_callback_message, callback_id) == 4);
  ABI_CHECK(offsetof(browser_callback_message, user_data) == 8);
  ABI_CHECK(offsetof(browser_callback_message, method) == 16);
  ABI_CHECK(offsetof(browser_callback_message, argv) == 24);
  ABI_CHECK(offsetof(browser_callback_message, release) == 32);
  ABI_CHECK(offsetof(browser_callback_message, handler) == 40);
  ABI_CHECK(offsetof(browser_callback_message, respond) == 48);

  // The table pointer takes 8 bytes, two ints reach 16, three one-byte flags end at 19, padding
  // leads to 24, and six pointers give 24 + 48 = 72.
  ABI_CHECK(sizeof(sdk_ui_callback) == 72);
  ABI_CHECK(alignof(sdk_ui_callback) == 8);
  sdk_ui_callback probe;
  ABI_CHECK(OffsetIn(probe, probe.width) == 8);
  ABI_CHECK(OffsetIn(probe, probe.height) == 12);
  ABI_CHECK(OffsetIn(probe, probe.min_max_box) == 16);
  ABI_CHECK(OffsetIn(probe, probe.caption) == 17);
  ABI_CHECK(OffsetIn(probe, probe.debug_title) == 18);
  ABI_CHECK(OffsetIn(probe, probe.follow_window) == 24);
  ABI_CHECK(OffsetIn(probe, probe.header_json) == 32);
  ABI_CHECK(OffsetIn(probe, probe.subprocess_path) == 40);
  ABI_CHECK(OffsetIn(probe, probe.on_release) == 48);
  ABI_CHECK(OffsetIn(probe, probe.close_context) == 56);
  ABI_CHECK(OffsetIn(probe, probe.close_function) == 64);
  // Initial values.
  ABI_CHECK(probe.width == 0 && probe.height == 0);
  ABI_CHECK(!probe.min_max_box && !probe.caption && !probe.debug_title);
  ABI_CHECK(probe.follow_window == NULL && probe.header_json == NULL);
  ABI_CHECK(probe.subprocess_path == NULL && probe.on_release == NULL);
  ABI_CHECK(probe.close_context == NULL && probe.close_function == NULL);
}

void CheckSlots() {
  // The defaults, through the slots: 1 does nothing, 2 answers empty and
  // releases, 3 releases, 0 runs the release hook (and frees the object).
  sdk_ui_callback plain;
  // Calls go through the table itself, because the compiler may bind a call on a local object
  // directly and never look at its slots.
  void** table = TableOf(&plain);
  reinterpret_cast<EventSlot>(table[1])(&plain, L"n", L"d");
  browser_callback_message record;
  // Zeroing leaves argc at 0 and argv null, a record without arguments; only the two functions set
  // next get called.
  std::memset(&record, 0, sizeof(record));
  record.release = FakeRelease;
  record.respond = FakeRespond;
  reinterpret_cast<RecordSlot>(table[2])(&plain, &record);
  ABI_CHECK(g_fakeResponds == 1 && g_fakeRespondCount == 0 && g_fakeReleases == 1);
  reinterpret_cast<RecordSlot>(table[3])(&plain, &record);
  ABI_CHECK(g_fakeResponds == 1 && g_fakeReleases == 2);
  // Allocated with new because slot 0 frees it. The object must not be touched after that call, so
  // the check looks at the hook's counter.
  sdk_ui_callback* owned = new sdk_ui_callback;
  owned->on_release = ReleaseHook;
  reinterpret_cast<CloseSlot>(TableOf(owned)[0])(owned, 0);
  ABI_CHECK(g_hookCalls == 1);

  // This host's overrides sit in the same slots.
  AbiHost mine;
  table = TableOf(&mine);
  reinterpret_cast<CloseSlot>(table[0])(&mine, 7);
  ABI_CHECK(mine.last_slot == 0 && mine.close_code == 7);
  reinterpret_cast<EventSlot>(table[1])(&mine, L"n", L"d");
  ABI_CHECK(mine.last_slot == 1 && std::wcscmp(mine.echo_data, L"d") == 0);
  // Counts start again for the overrides: the call answers once and releases once, then the send
  // releases once more, giving 2. The respond count is left at 0 and has to change to 1.
  g_fakeReleases = 0;
  g_fakeResponds = 0;
  reinterpret_cast<RecordSlot>(table[2])(&mine, &record);
  ABI_CHECK(mine.last_slot == 2 && g_fakeResponds == 1 && g_fakeRespondCount == 1);
  reinterpret_cast<RecordSlot>(table[3])(&mine, &record);
  ABI_CHECK(mine.last_slot == 3 && g_fakeReleases == 2);
}

template <typename T>
T FieldAt(const void* object, size_t offset) {
  T value;
  // Reads raw bytes at a fixed offset instead of a named member, so it tests where the library
  // writes; memcpy keeps this free of alignment and aliasing trouble.
  std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(T));
  return value;
}

// Static storage keeps the object alive even when RunWindow returns early while the window still
// holds it.
AbiHost g_host;

// Returns 1 only from a failed ABI_REQUIRE. A failed ABI_CHECK still ends in 0, which is why main
// also looks at g_failures.
int RunWindow() {
  g_host.caption = true;
  g_host.width = 640;
  g_host.height = 480;
  // Both must be null beforehand, or finding them set later would not prove that the library wrote
  // them.
  ABI_REQUIRE(FieldAt<void*>(&g_host, 56) == NULL && FieldAt<void*>(&g_host, 64) == NULL);

  show_login_browser(&g_host, L"https://abi.example/", NULL);
  ABI_REQUIRE(abipage::WaitForLoginBrowser(5000));

  // The library wrote the close hook where this host expects it.
  void* context = FieldAt<void*>(&g_host, 56);
  sdk_ui_close_function_t close = FieldAt<sdk_ui_close_function_t>(&g_host, 64);
  ABI_REQUIRE(context != NULL && close != NULL);
  ABI_CHECK(context == g_host.close_context && close == g_host.close_function);

  // A page send reaches slot 3; a test send echoes through slot 1 first.
  ABI_REQUIRE(abipage::PageSend(L"abi_send", L"1", L"2", L"3"));
  ABI_REQUIRE(WaitForSingleObject(g_host.sent, 5000) == WAIT_OBJECT_0);
  // The function name and three data strings make 4 arguments.
  ABI_CHECK(g_host.last_slot == 3 && g_host.send_argc == 4);
  ABI_CHECK(std::wcscmp(g_host.send_first, L"abi_send") == 0);
  ABI_REQUIRE(abipage::PageSend(L"test_send", L"a", L"b", L""));
  ABI_REQUIRE(WaitForSingleObject(g_host.echoed, 5000) == WAIT_OBJECT_0);
  ABI_CHECK(std::wcscmp(g_host.echo_name, L"js_send_native") == 0);
  ABI_CHECK(std::wcscmp(g_host.echo_data, L"a,b") == 0);
  // The echo arrives before the record, so this second wait is needed; without it send_first could
  // still hold "abi_send".
  ABI_REQUIRE(WaitForSingleObject(g_host.sent, 5000) == WAIT_OBJECT_0);
  ABI_CHECK(std::wcscmp(g_host.send_first, L"test_send") == 0);
  // A page call reaches slot 2, whose answer reaches the page.
  ABI_REQUIRE(abipage::PageCall(L"abi_call", L"x"));
  ABI_CHECK(abipage::WaitForCallAnswer(L"abi answer", 5000));
  ABI_CHECK(g_host.calls == 1);

  // Closing through the hook ends in slot 0.
  close(context, L"close", NULL);
  ABI_REQUIRE(WaitForSingleObject(g_host.closed, 5000) == WAIT_OBJECT_0);
  ABI_CHECK(g_host.last_slot == 0 && g_host.close_code == 0 && g_host.closes == 1);
  ABI_CHECK(abipage::WaitForBrowserClosed(5000));
  // Comes after the browser has closed, and objects are counted last so that those the shutdown
  // lets go are not taken for leaks.
  cef_main_process_shutdown();
  ABI_CHECK(abipage::LiveEngineObjects() == 0);
  return 0;
}

}  // namespace

int main() {
  CheckLayout();
  CheckSlots();
  const int early = RunWindow();
  if (early != 0 || g_failures != 0) {
    std::fprintf(stderr, "velmora_abi_host: %d check(s) failed\n", g_failures);
    return 1;
  }
  std::printf("velmora_abi_host: the binary contract holds\n");
  return 0;
}
