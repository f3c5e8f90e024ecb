// Page messages of the login window's browser as they reach the host: the
// dispatch table, raw record shapes, threads, late answers, and records and
// close commands in flight while windows close.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cef_test_control.h"
#include "login_test_support.h"
#include "ui_support/ui_test_support.h"
#include "velmora_sdk_ui.h"

namespace logintest {
namespace {

using ceftest::ListElement;
using ceftest::MessageRecord;
using ceftest::TestValue;

// Each name serves three ends: the native function the page calls, the message name in the
// engine's log, and the name the host gets in an echo or a record's method.
const wchar_t kSend[] = L"js_send_native";
const wchar_t kCall[] = L"js_call_native";

// What the page's wrappers pass: a send has the function name and three data
// strings, a call the name, the call-back and three data strings.
std::vector<TestValue> SendArgs(const wchar_t* function, const wchar_t* a1, const wchar_t* a2,
                                const wchar_t* a3) {
  return {TestValue::String(function), TestValue::String(a1), TestValue::String(a2),
          TestValue::String(a3)};
}

std::vector<TestValue> CallArgs(const wchar_t* function, const wchar_t* callback,
                                const wchar_t* a1, const wchar_t* a2, const wchar_t* a3) {
  return {TestValue::String(function), TestValue::Function(callback), TestValue::String(a1),
          TestValue::String(a2), TestValue::String(a3)};
}

std::vector<std::wstring> ArgStrings(const ceftest::Invocation& invocation) {
  std::vector<std::wstring> out;
  // A value that is no string gets a placeholder instead of being skipped, so positions hold and
  // the comparison fails visibly.
  for (const ceftest::ValueDesc& v : invocation.args)
    out.push_back(v.kind == TestValue::kString ? v.str : L"(not a string)");
  return out;
}

// Keeps the log's order and sees only what was logged since the last ClearMessageLog, which is why
// the tests clear it once their window is open.
std::vector<MessageRecord> LoggedMessages(MessageRecord::Direction direction,
                                          const std::wstring& name) {
  std::vector<MessageRecord> out;
  for (const MessageRecord& m : ceftest::MessageLog())
    if (m.direction == direction && m.name == name)
      out.push_back(m);
  return out;
}

// Text for failure messages: an empty string followed by the id 8 reads as "" 8.
std::wstring Describe(const std::vector<ListElement>& elements) {
  std::wstring out;
  for (const ListElement& e : elements) {
    if (!out.empty())
      out += L" ";
    switch (e.type) {
      case VTYPE_STRING: out += L"\"" + e.s + L"\""; break;
      case VTYPE_INT: out += std::to_wstring(e.i); break;
      case VTYPE_NULL: out += L"null"; break;
      default: out += L"?"; break;
    }
  }
  return out;
}

// Cuts each wide character down to a char, so it suits diagnostics only and must not feed a
// comparison.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// ---------------------------------------------------------------------------
// The dispatch table, played as a page would through the extension

struct PageCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  bool call;  // js_call_native with a call-back, else js_send_native
  const wchar_t* function;
  const wchar_t* a1;
  const wchar_t* a2;
  const wchar_t* a3;
  // The echo to on_event, if any (its name is the record's method).
  bool echo;
  // The first two data strings joined by a comma; the third never appears. Compared only when echo
  // is set.
  const wchar_t* echo_data;
  // The record reaches on_js_call / on_js_send.
  bool to_host;
  // A call's call-back runs with these strings.
  std::vector<std::wstring> callback_args;
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PageDispatch : public LoginTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageDispatch, ReachesTheHostAsTheTableSays) {
  const PageCase& c = GetParam();
  // The host answers a call inside its own callback with these two strings, which must stay equal
  // to kHostAnswer below.
  RecordingHost& host = NewHost(RecordingHost::kAnswerAtOnce, {L"host answer", L"2"});
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const DWORD uiThread = UiThreadId();
  ASSERT_NE(uiThread, 0u);
  // Opening the window may log messages of its own; clearing here lets the test demand exactly one
  // afterwards.
  ceftest::ClearMessageLog();

  const ceftest::NativeCallResult r =
      c.call ? ceftest::CallNative(w.browser_id, ceftest::kMainFrame, kCall,
                                   CallArgs(c.function, L"page_cb", c.a1, c.a2, c.a3))
             : ceftest::CallNative(w.browser_id, ceftest::kMainFrame, kSend,
                                   SendArgs(c.function, c.a1, c.a2, c.a3));
  ASSERT_TRUE(r.ran);
  if (c.call) {
    // A call is done only when its call-back has run. A send has none, so the message wait and
    // flush below must do for it.
    ASSERT_TRUE(ceftest::WaitForInvocations(L"page_cb", 1));
  }
  ASSERT_TRUE(ceftest::WaitForMessages(1));
  // Placed before the host's events are read, since the checks below also claim that nothing extra
  // arrived.
  ASSERT_TRUE(ceftest::Flush());

  const std::vector<HostEvent> events = host.Events();
  std::vector<HostEvent> echoes, records;
  for (const HostEvent& e : events) {
    if (e.kind == HostEvent::kEvent)
      echoes.push_back(e);
    else if (e.kind == HostEvent::kJsCall || e.kind == HostEvent::kJsSend)
      records.push_back(e);
  }
  for (const HostEvent& e : events) {
    EXPECT_EQ(e.thread, uiThread) << "host called off the engine's UI thread";
    EXPECT_TRUE(e.window_existed);
  }

  if (c.echo) {
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].name, c.call ? kCall : kSend);
    EXPECT_EQ(echoes[0].data, c.echo_data);
  } else {
    // The streamed text is evaluated only when the expectation fails, so echoes[0] is not touched
    // on an empty list.
    EXPECT_TRUE(echoes.empty()) << Narrow(echoes[0].name) << " " << Narrow(echoes[0].data);
  }

  if (c.to_host) {
    ASSERT_EQ(records.size(), 1u);
    const HostEvent& rec = records[0];
    EXPECT_EQ(rec.kind, c.call ? HostEvent::kJsCall : HostEvent::kJsSend);
    EXPECT_EQ(rec.method, c.call ? kCall : kSend);
    EXPECT_TRUE(rec.user_data_set);
    // A send has nobody waiting, so its record carries no respond function and a callback_id of 0.
    EXPECT_EQ(rec.respond_set, c.call);
    if (c.call) {
      // Behind the function name stands the request id, as an empty string.
      EXPECT_EQ(rec.argv, (std::vector<std::wstring>{c.function, L"", c.a1, c.a2, c.a3}));
      EXPECT_GT(rec.callback_id, 0);
      // Request ids are positive and even; the raw tests below pick even ids of their own to
      // match.
      EXPECT_EQ(rec.callback_id % 2, 0);
    } else {
      EXPECT_EQ(rec.argv, (std::vector<std::wstring>{c.function, c.a1, c.a2, c.a3}));
      EXPECT_EQ(rec.callback_id, 0);
    }
    // An echo comes before the record itself.
    if (c.echo) {
      // Looks at the very first event of all, so a record arriving ahead of its echo fails here.
      EXPECT_EQ(events[0].kind, HostEvent::kEvent);
    }
  } else {
    EXPECT_TRUE(records.empty());
  }

  if (c.call) {
    const std::vector<ceftest::Invocation> calls = ceftest::Invocations(L"page_cb");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ArgStrings(calls[0]), c.callback_args);
    EXPECT_TRUE(calls[0].on_renderer_thread);
  }
  const std::vector<MessageRecord> sent = LoggedMessages(MessageRecord::kToBrowser,
                                                         c.call ? kCall : kSend);
  ASSERT_EQ(sent.size(), 1u);
  // Holds for test_call as well: the message counts as handled although the host never gets a
  // record of it.
  EXPECT_EQ(sent[0].delivery, MessageRecord::kHandled);
  // The names close to CloseWindow, with an added X or a trailing blank, must leave the window
  // open.
  EXPECT_FALSE(host.closed());
}

const std::vector<std::wstring> kHostAnswer = {L"host answer", L"2"};

INSTANTIATE_TEST_SUITE_P(
    Table, PageDispatch,
    ::testing::Values(
        PageCase{"TestSend", false, L"test_send", L"a", L"b", L"c", true, L"a,b", true, {}},
        PageCase{"TestSendWithoutData", false, L"test_send", L"", L"", L"", true, L",", true, {}},
        PageCase{"TestSendJoinsAsItIs", false, L"test_send", L"1,2", L"3", L"", true, L"1,2,3",
                 true, {}},
        PageCase{"TestSendCapitals", false, L"TEST_SEND", L"a", L"b", L"", true, L"a,b", true, {}},
        PageCase{"TestCall", true, L"test_call", L"x", L"y", L"z", true, L"x,y", false, {L""}},
        PageCase{"TestCallCapitals", true, L"TEST_CALL", L"x", L"y", L"", true, L"x,y", false,
                 {L""}},
        PageCase{"TestCallMixedCase", true, L"Test_Call", L"", L"", L"", true, L",", false, {L""}},
        PageCase{"OtherCall", true, L"getUserInfo", L"{\"a\":1}", L"", L"3", false, L"", true,
                 kHostAnswer},
        PageCase{"OtherSend", false, L"report", L"a", L"b", L"c", false, L"", true, {}},
        PageCase{"CallNamedTestSend", true, L"test_send", L"a", L"b", L"", false, L"", true,
                 kHostAnswer},
        PageCase{"SendNamedTestCall", false, L"test_call", L"a", L"b", L"", false, L"", true, {}},
        PageCase{"CallCloseWindowX", true, L"CloseWindowX", L"", L"", L"", false, L"", true,
                 kHostAnswer},
        PageCase{"CallCloseWindowTrailingBlank", true, L"CloseWindow ", L"", L"", L"", false, L"",
                 true, kHostAnswer},
        PageCase{"SendCloseWindowX", false, L"CloseWindowX", L"", L"", L"", false, L"", true, {}},
        PageCase{"SendCloseWindowTrailingBlank", false, L"CloseWindow ", L"", L"", L"", false, L"",
                 true, {}},
        // Only A to Z fold: letters whose case mapping or width form leads to
        // a Latin letter (long s, dotless i, capital I with dot, fullwidth)
        // are not that letter.
        PageCase{"SendTestWithLongS", false, L"te\u017Ft_send", L"a", L"b", L"", false, L"", true,
                 {}},
        PageCase{"CallTestWithLongS", true, L"TE\u017FT_CALL", L"a", L"b", L"", false, L"", true,
                 kHostAnswer},
        PageCase{"SendCloseWindowDotlessI", false, L"CloseW\u0131ndow", L"", L"", L"", false, L"",
                 true, {}},
        PageCase{"CallCloseWindowDotlessI", true, L"CLOSEW\u0131NDOW", L"", L"", L"", false, L"",
                 true, kHostAnswer},
        PageCase{"SendCloseWindowDottedCapitalI", false, L"closew\u0130ndow", L"", L"", L"", false,
                 L"", true, {}},
        PageCase{"CallCloseWindowDottedCapitalI", true, L"CloseW\u0130ndow", L"", L"", L"", false,
                 L"", true, kHostAnswer},
        PageCase{"CallCloseWindowFullwidthC", true, L"\uFF23loseWindow", L"", L"", L"", false, L"",
                 true, kHostAnswer},
        PageCase{"SendCloseWindowAllFullwidth", false,
                 L"\uFF23\uFF4C\uFF4F\uFF53\uFF45\uFF37\uFF49\uFF4E\uFF44\uFF4F\uFF57", L"", L"",
                 L"", false, L"", true, {}},
        PageCase{"SendTestSendFullwidthT", false, L"\uFF34EST_SEND", L"a", L"b", L"", false, L"",
                 true, {}},
        PageCase{"CallTestCallFullwidthC", true, L"test_\uFF43all", L"x", L"y", L"", false, L"",
                 true, kHostAnswer},
        PageCase{"CallTestCallAllFullwidth", true,
                 L"\uFF54\uFF45\uFF53\uFF54\uFF3F\uFF43\uFF41\uFF4C\uFF4C", L"x", L"y", L"",
                 false, L"", true, kHostAnswer}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Raw record shapes, as the render side could send them

struct RawCase {
  const char* name;
  const wchar_t* method;
  std::vector<ListElement> elements;
  bool echo;
  const wchar_t* echo_data;
  int host_argc;  // argc of the record the host gets; -1: the host gets none
  // The answer sent back to the render side, if any.
  bool answered;
  // Result strings come first and the request id last, as in "host answer", 12.
  std::vector<ListElement> answer;
  // How the engine logged the message, which is separate from whether the host saw a record.
  MessageRecord::Delivery delivery;
  bool closes;
};

ListElement S(const wchar_t* s) { return ListElement::String(s); }
ListElement I(int i) { return ListElement::Int(i); }

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class RawDispatch : public LoginTest, public ::testing::WithParamInterface<RawCase> {};

// Compares types and then values for strings and ints. Elements of another type, such as null,
// count as equal by type alone.
bool SameElements(const std::vector<ListElement>& a, const std::vector<ListElement>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type)
      return false;
    if (a[i].type == VTYPE_STRING && a[i].s != b[i].s)
      return false;
    if (a[i].type == VTYPE_INT && a[i].i != b[i].i)
      return false;
  }
  return true;
}

TEST_P(RawDispatch, ReachesTheHostAsTheTableSays) {
  const RawCase& c = GetParam();
  RecordingHost& host = NewHost(RecordingHost::kAnswerAtOnce, {L"host answer"});
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ceftest::ClearMessageLog();

  // Sends the message without the page's wrappers, so lists too short for a real page can be
  // tried. No call-back exists on the page, so answers are read from the message log instead.
  ASSERT_TRUE(ceftest::SendToBrowser(w.browser_id, ceftest::kMainFrame, c.method, c.elements));
  ASSERT_TRUE(ceftest::Flush());
  if (c.closes) {
    // The close reaches the host on another thread than this one, so it is awaited before closed()
    // is compared.
    ASSERT_TRUE(host.WaitForClose());
  }

  const std::vector<HostEvent> echoes = host.EventsOf(HostEvent::kEvent);
  if (c.echo) {
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].name, c.method);
    EXPECT_EQ(echoes[0].data, c.echo_data);
  } else {
    EXPECT_TRUE(echoes.empty()) << Narrow(echoes[0].data);
  }

  std::vector<HostEvent> records = host.EventsOf(HostEvent::kJsCall);
  // Both kinds share one list, so a record delivered to the wrong operation is still counted and
  // then fails on its kind.
  for (const HostEvent& e : host.EventsOf(HostEvent::kJsSend))
    records.push_back(e);
  // Zero is a real expectation here: a message without elements still reaches the host, as a
  // record with argc 0.
  if (c.host_argc >= 0) {
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, std::wstring(c.method) == kCall ? HostEvent::kJsCall
                                                               : HostEvent::kJsSend);
    EXPECT_EQ(static_cast<int>(records[0].argv.size()), c.host_argc);
  } else {
    EXPECT_TRUE(records.empty());
  }

  const std::vector<MessageRecord> answers =
      LoggedMessages(MessageRecord::kToRenderer, L"cef_browser_callback");
  if (c.answered) {
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(SameElements(answers[0].elements, c.answer))
        << Narrow(Describe(answers[0].elements));
  } else {
    EXPECT_TRUE(answers.empty()) << Narrow(Describe(answers[0].elements));
  }

  const std::vector<MessageRecord> sent = LoggedMessages(MessageRecord::kToBrowser, c.method);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].delivery, c.delivery);
  EXPECT_EQ(host.closed(), c.closes);
}

const MessageRecord::Delivery kTaken = MessageRecord::kHandled;

// In a call, element 1 is the request id, so data start at element 2. A test_send echoes from two
// elements on: "a" alone gives "a". A test_call needs four before it echoes or answers: with 8, p,
// q the echo is just "p", with 10, x, y, z it is "x,y". Shorter ones are taken without any answer.
// A call of nothing is answered under id 0. CloseWindow matches in any case, closes the window and
// is logged as not handled; as a call it is answered with its id alone.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RawDispatch,
    ::testing::Values(
        RawCase{"SendOfNothing", kSend, {}, false, L"", 0, false, {}, kTaken, false},
        RawCase{"CallOfNothing", kCall, {}, false, L"", 0, true, {S(L"host answer"), I(0)}, kTaken,
                false},
        RawCase{"TestSendAlone", kSend, {S(L"test_send")}, false, L"", 1, false, {}, kTaken, false},
        RawCase{"TestSendOneDatum", kSend, {S(L"test_send"), S(L"a")}, true, L"a", 2, false, {},
                kTaken, false},
        RawCase{"TestSendTwoData", kSend, {S(L"test_send"), S(L"a"), S(L"b")}, true, L"a,b", 3,
                false, {}, kTaken, false},
        RawCase{"TestSendFourData", kSend,
                {S(L"test_send"), S(L"a"), S(L"b"), S(L"c"), S(L"d")}, true, L"a,b", 5, false, {},
                kTaken, false},
        RawCase{"TestCallAlone", kCall, {S(L"test_call")}, false, L"", -1, false, {}, kTaken,
                false},
        RawCase{"TestCallOfThree", kCall, {S(L"test_call"), I(8), S(L"p")}, false, L"", -1, false,
                {}, kTaken, false},
        RawCase{"TestCallOfFour", kCall, {S(L"test_call"), I(8), S(L"p"), S(L"q")}, true, L"p", -1,
                true, {S(L""), I(8)}, kTaken, false},
        RawCase{"TestCallOfFive", kCall, {S(L"test_call"), I(10), S(L"x"), S(L"y"), S(L"z")}, true,
                L"x,y", -1, true, {S(L""), I(10)}, kTaken, false},
        RawCase{"OtherCallOfTwo", kCall, {S(L"getToken"), I(12)}, false, L"", 2, true,
                {S(L"host answer"), I(12)}, kTaken, false},
        RawCase{"CloseWindowSendAlone", kSend, {S(L"CloseWindow")}, false, L"", -1, false, {},
                MessageRecord::kNotHandled, true},
        RawCase{"CloseWindowCall", kCall, {S(L"closeWINDOW"), I(14)}, false, L"", -1, true,
                {I(14)}, MessageRecord::kNotHandled, true}),
    [](const ::testing::TestParamInfo<RawCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Late answers

TEST_F(LoginTest, AHostMayKeepACallAndAnswerItLaterFromItsOwnThread) {
  // In this mode the host stores the record unanswered until TakeKept hands it over.
  RecordingHost& host = NewHost(RecordingHost::kKeep);
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(ceftest::CallNative(w.browser_id, ceftest::kMainFrame, kCall,
                                  CallArgs(L"login", L"later_cb", L"user", L"", L""))
                  .ran);
  // The host must hold the record first; otherwise finding no answer below would prove nothing.
  ASSERT_TRUE(host.WaitForCount(HostEvent::kJsCall, 1));
  ASSERT_TRUE(ceftest::Flush());
  EXPECT_TRUE(ceftest::Invocations(L"later_cb").empty()) << "answered before the host did";

  DWORD answeringThread = 0;
  std::thread answer([&] {
    answeringThread = GetCurrentThreadId();
    for (browser_callback_message* record : host.TakeKept()) {
      const wchar_t* results[] = {L"done", L"2"};
      // The first answer wins: the call-back must run once with "done" and "2", even though a
      // second respond follows.
      record->respond(record, 2, results);
      // A second answer finds nobody waiting.
      record->respond(record, 1, results);
      // Follows both answers, because the record may not be used after its release.
      record->release(record);
    }
  });
  // The join also makes the thread id, a plain variable, readable here.
  answer.join();
  ASSERT_NE(answeringThread, 0u);
  ASSERT_TRUE(ceftest::WaitForInvocations(L"later_cb", 1));
  ASSERT_TRUE(ceftest::Flush());
  const std::vector<ceftest::Invocation> calls = ceftest::Invocations(L"later_cb");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(ArgStrings(calls[0]), (std::vector<std::wstring>{L"done", L"2"}));
  // The answer comes from the host's thread, yet the call-back has to run on the renderer's.
  EXPECT_TRUE(calls[0].on_renderer_thread);
}

TEST_F(LoginTest, ACallKeptPastItsWindowsEndIsAnsweredIntoNothing) {
  // Played as a raw message: only the answer's road is looked at here.
  RecordingHost& host = NewHost(RecordingHost::kKeep);
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // The id 40 is made up by the test; no page call-back stands behind it.
  ASSERT_TRUE(ceftest::SendToBrowser(w.browser_id, ceftest::kMainFrame, kCall,
                                     {ListElement::String(L"login"), ListElement::Int(40)}));
  // Without this wait the window might close before the record is kept, and nothing would be left
  // to answer late.
  ASSERT_TRUE(host.WaitForCount(HostEvent::kJsCall, 1));
  ASSERT_TRUE(host.CallClose(L"close"));
  ASSERT_TRUE(host.WaitForClose());
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(w.browser_id));
  // Cleared once the browser is gone, so any answer logged from here on could only come from the
  // late respond.
  ceftest::ClearMessageLog();

  std::thread answer([&] {
    for (browser_callback_message* record : host.TakeKept()) {
      const wchar_t* results[] = {L"too late"};
      record->respond(record, 1, results);
      // The host still owes the release, although the answer had nowhere to go.
      record->release(record);
    }
  });
  answer.join();
  ASSERT_TRUE(ceftest::Flush());
  EXPECT_TRUE(LoggedMessages(MessageRecord::kToRenderer, L"cef_browser_callback").empty());
}

// Calls whose answer never reaches the page, for windows closed while many
// of them wait: nothing of theirs stays alive in the engine.
enum class Unanswered { kKeptPastTheClose, kReleasedBeforeTheClose, kAnsweredAfterTheClose };

struct WaitingCase {
  const char* name;
  Unanswered how;
};
void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

class WaitingCalls : public LoginTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingCalls, LeaveNoEngineObjectOnceTheirBrowsersHaveClosed) {
  const int kWindows = 3;
  const size_t kCalls = 100;
  std::vector<RecordingHost*> hosts;
  std::vector<LoginWindow> windows;
  for (int i = 0; i < kWindows; ++i) {
    RecordingHost& host = NewHost(RecordingHost::kKeep);
    LoginWindow w;
    ASSERT_TRUE(Open(host, &w));
    for (size_t k = 0; k < kCalls; ++k) {
      ASSERT_TRUE(ceftest::CallNative(w.browser_id, ceftest::kMainFrame, kCall,
                                      {TestValue::String(L"login"),
                                       TestValue::Function(L"waiting_cb"),
                                       TestValue::Object(L"receiver"), TestValue::String(L""),
                                       TestValue::String(L"")})
                      .ran);
    }
    ASSERT_TRUE(host.WaitForCount(HostEvent::kJsCall, kCalls));
    hosts.push_back(&host);
    windows.push_back(w);
  }

  std::vector<browser_callback_message*> kept;
  for (RecordingHost* host : hosts) {
    std::vector<browser_callback_message*> records = host->TakeKept();
    kept.insert(kept.end(), records.begin(), records.end());
  }
  ASSERT_EQ(kept.size(), kWindows * kCalls);
  if (GetParam().how == Unanswered::kReleasedBeforeTheClose) {
    std::thread release([&] {
      for (browser_callback_message* record : kept)
        record->release(record);
    });
    release.join();
    kept.clear();
  }

  for (RecordingHost* host : hosts) {
    ASSERT_TRUE(host->CallClose(L"close"));
    ASSERT_TRUE(host->WaitForClose());
  }
  for (const LoginWindow& w : windows)
    ASSERT_TRUE(ceftest::WaitForBrowserClosed(w.browser_id));

  if (GetParam().how == Unanswered::kAnsweredAfterTheClose) {
    std::thread answer([&] {
      for (browser_callback_message* record : kept) {
        const wchar_t* results[] = {L"too late"};
        record->respond(record, 1, results);
        record->release(record);
      }
    });
    answer.join();
    kept.clear();
  }
  ASSERT_TRUE(ceftest::Flush());
  std::ostringstream left;
  for (const auto& entry : ceftest::LiveObjects())
    left << entry.first << "=" << entry.second << " ";
  EXPECT_EQ(ceftest::LiveObjectTotal(), 0) << left.str();
  EXPECT_TRUE(ceftest::Invocations(L"waiting_cb").empty());

  // A host may still hold its records after the windows have gone.
  for (browser_callback_message* record : kept)
    record->release(record);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, WaitingCalls,
    ::testing::Values(WaitingCase{"KeptPastTheClose", Unanswered::kKeptPastTheClose},
                      WaitingCase{"ReleasedBeforeTheClose", Unanswered::kReleasedBeforeTheClose},
                      WaitingCase{"AnsweredAfterTheClose", Unanswered::kAnsweredAfterTheClose}),
    [](const ::testing::TestParamInfo<WaitingCase>& info) { return info.param.name; });

// A host whose page-call handler, on the engine's UI thread, has a thread of
// its own close another login window and waits for that thread.
class ClosingHost : public RecordingHost {
 public:
  explicit ClosingHost(RecordingHost* other) : other_(other) {}
  void on_js_call(browser_callback_message* message) override {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    uitest::BoundedThreads closer;
    closer.Start("the host's closing thread", [this, done](uitest::Step& step) {
      step.Enter("the other window's close hook");
      closeCalled_ = other_->CallClose(L"close");
      SetEvent(done);
      step.Enter("its end");
    });
    closedInside_ = WaitForSingleObject(done, 5000) == WAIT_OBJECT_0;
    closer.Join();
    CloseHandle(done);
    RecordingHost::on_js_call(message);
  }
  bool closedInside() const { return closedInside_ && closeCalled_; }

 private:
  RecordingHost* other_;
  // Written on the closing thread, while the flag below is written in the callback; the test's
  // thread reads both.
  std::atomic<bool> closeCalled_{false};
  std::atomic<bool> closedInside_{false};
};

TEST_F(LoginTest, AHostCallbackMayWaitForItsOwnThreadClosingAnotherWindow) {
  RecordingHost& hostA = NewHost();
  LoginWindow a;
  ASSERT_TRUE(Open(hostA, &a));
  // The fixture's list takes ownership. The reference taken from it is cast back to reach
  // closedInside().
  hosts_.push_back(std::unique_ptr<RecordingHost>(new ClosingHost(&hostA)));
  ClosingHost& hostB = static_cast<ClosingHost&>(*hosts_.back());
  LoginWindow b;
  ASSERT_TRUE(Open(hostB, &b));

  // The close function must not wait for window B's dispatch to finish.
  ASSERT_TRUE(ceftest::SendToBrowser(b.browser_id, ceftest::kMainFrame, kCall,
                                     {ListElement::String(L"login"), ListElement::Int(40)}));
  // Waits longer than the 5 seconds inside the callback, so a blocked close shows up as a false
  // closedInside() and not as a timeout here.
  ASSERT_TRUE(hostB.WaitForCount(HostEvent::kJsCall, 1, 10000));
  EXPECT_TRUE(hostB.closedInside());
  EXPECT_TRUE(hostA.WaitForClose());
  // Closing window A from within B's callback must leave B open.
  EXPECT_FALSE(hostB.closed());

  ASSERT_TRUE(hostB.CallClose(L"close"));
  ASSERT_TRUE(hostB.WaitForClose());
}

// ---------------------------------------------------------------------------
// Records and close commands in flight while windows close

TEST_F(LoginTest, RecordsAndCloseCommandsInFlightWhileWindowsCloseTouchNothingThatIsGone) {
  const int kWindows = 4;
  std::vector<RecordingHost*> hosts;
  std::vector<LoginWindow> windows;
  struct Hook {
    sdk_ui_close_function_t function;
    void* context;
  };
  std::vector<Hook> hooks;
  for (int i = 0; i < kWindows; ++i) {
    RecordingHost& host = NewHost(RecordingHost::kKeep);
    LoginWindow w;
    ASSERT_TRUE(Open(host, &w));
    ASSERT_NE(host.close_function, nullptr);
    hosts.push_back(&host);
    windows.push_back(w);
    hooks.push_back(Hook{host.close_function, host.close_context});
  }
  ceftest::ClearMessageLog();

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::atomic<int> pageCalls{0};

  // The pages keep calling and sending until their browsers are gone; the
  // last one also closes its own window. Calls go as raw messages, whose
  // ids the test chooses.
  uitest::BoundedThreads page;
  page.Start("the page thread", [&](uitest::Step& step) {
    for (int round = 0; round < 300 && !stop.load(); ++round) {
      step.Enter("its calls and sends", round);
      for (int i = 0; i < kWindows; ++i) {
        const std::wstring n = std::to_wstring(round);
        const int id = 2 * (round * kWindows + i) + 2;
        if (ceftest::SendToBrowser(windows[i].browser_id, ceftest::kMainFrame, kCall,
                                   {ListElement::String(L"hostcall"), ListElement::Int(id),
                                    ListElement::String(n)},
                                   1000))
          pageCalls.fetch_add(1);
        ceftest::CallNative(windows[i].browser_id, ceftest::kMainFrame, kSend,
                            SendArgs(L"hostsend", n.c_str(), L"", L""), 1000);
        if (i == kWindows - 1 && round == 5)
          ceftest::CallNative(windows[i].browser_id, ceftest::kMainFrame, kSend,
                              SendArgs(L"CloseWindow", L"", L"", L""), 1000);
      }
    }
    step.Enter("its end");
  });
  // The host answers what it kept from a thread of its own.
  auto answerKept = [&] {
    for (RecordingHost* host : hosts) {
      for (browser_callback_message* record : host->TakeKept()) {
        const wchar_t* results[] = {L"ok"};
        record->respond(record, 1, results);
        record->release(record);
        answered.fetch_add(1);
      }
    }
  };
  uitest::BoundedThreads answerer;
  answerer.Start("the answering host thread", [&](uitest::Step& step) {
    step.Enter("answering kept calls");
    while (!stop.load()) {
      answerKept();
      SwitchToThread();
    }
    step.Enter("its end");
  });
  // The host closes every window, again and again, while records flow.
  uitest::BoundedThreads closer;
  closer.Start("the closing host thread", [&](uitest::Step& step) {
    for (int i = 0; i < kWindows; ++i) {
      step.Enter("its wait for calls, window", i);
      hosts[i]->WaitForCount(HostEvent::kJsCall, 3, 3000);
      step.Enter("the close hooks, window", i);
      for (int k = 0; k < 40; ++k) {
        hooks[i].function(hooks[i].context, L"close", nullptr);
        for (const Hook& other : hooks)
          other.function(other.context, L"closing", nullptr);
      }
    }
    step.Enter("the close hooks once more");
    for (int k = 0; k < 20; ++k)
      for (const Hook& hook : hooks)
        hook.function(hook.context, L"close", nullptr);
    step.Enter("its end");
  });

  for (int i = 0; i < kWindows; ++i)
    EXPECT_TRUE(hosts[i]->WaitForClose(10000)) << "window " << i;
  closer.Join();
  for (const LoginWindow& w : windows)
    EXPECT_TRUE(ceftest::WaitForBrowserClosed(w.browser_id, 10000));
  stop.store(true);
  page.Join();
  answerer.Join();
  answerKept();
  // Every window object is gone now; its hook is still harmless.
  {
    const uitest::StepWatch watch("a close hook of a window that has gone");
    for (const Hook& hook : hooks)
      hook.function(hook.context, L"close", nullptr);
  }
  ASSERT_TRUE(ceftest::Flush());

  size_t hostCalls = 0, hostSends = 0;
  for (int i = 0; i < kWindows; ++i) {
    const std::vector<HostEvent> closes = hosts[i]->EventsOf(HostEvent::kClose);
    ASSERT_EQ(closes.size(), 1u) << "window " << i;
    EXPECT_FALSE(closes[0].window_existed);
    EXPECT_EQ(closes[0].thread, windows[i].dialog_thread);
    hostCalls += hosts[i]->CountOf(HostEvent::kJsCall);
    hostSends += hosts[i]->CountOf(HostEvent::kJsSend);
  }
  EXPECT_GT(hostCalls, 0u) << "no record flowed";
  EXPECT_EQ(static_cast<size_t>(answered.load()), hostCalls) << "a kept record went missing";

  // What the engine saw taken is exactly what reached the host; the rest was
  // answered empty or dropped with its browser.
  size_t takenCalls = 0, takenSends = 0, untakenCalls = 0;
  for (const MessageRecord& m : ceftest::MessageLog()) {
    if (m.direction != MessageRecord::kToBrowser || m.elements.empty())
      continue;
    if (m.name == kCall && m.elements[0].s == L"hostcall") {
      takenCalls += m.delivery == MessageRecord::kHandled ? 1 : 0;
      untakenCalls += m.delivery == MessageRecord::kNotHandled ? 1 : 0;
    }
    if (m.name == kSend && m.elements[0].s == L"hostsend")
      takenSends += m.delivery == MessageRecord::kHandled ? 1 : 0;
  }
  EXPECT_EQ(takenCalls, hostCalls);
  EXPECT_EQ(takenSends, hostSends);

  size_t okAnswers = 0, emptyAnswers = 0;
  for (const MessageRecord& m : LoggedMessages(MessageRecord::kToRenderer, L"cef_browser_callback")) {
    if (m.elements.size() == 2 && m.elements[0].s == L"ok")
      ++okAnswers;
    else if (m.elements.size() == 1)
      ++emptyAnswers;
    else
      ADD_FAILURE() << "unexpected answer " << Narrow(Describe(m.elements));
  }
  EXPECT_LE(okAnswers, hostCalls);
  EXPECT_LE(emptyAnswers, untakenCalls);
  EXPECT_LE(okAnswers + emptyAnswers, static_cast<size_t>(pageCalls.load()));
}

}  // namespace
}  // namespace logintest
