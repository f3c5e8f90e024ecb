// The browser client: receipt of page messages as bridge records, the
// records' respond and release, the browser list, the handler getters and
// the display and request handlers.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_test_support.h"
#include "include/cef_request.h"
#include "ui_support/ui_test_support.h"

namespace {

using bridgetest::Describe;
using bridgetest::g_userDataMarker;
using bridgetest::Logged;
using bridgetest::ParentWindow;
using bridgetest::Receiver;
using bridgetest::RecordSnapshot;
using ceftest::kMainFrame;
using ceftest::MessageRecord;
using E = ceftest::ListElement;
using V = ceftest::TestValue;
using Texts = std::vector<std::wstring>;

// The client compares these names exactly. A call gives a record with a respond function and
// perhaps an id, a send gives one without either, and respond itself sends the third name to the
// render side.
const wchar_t kCall[] = L"js_call_native";
const wchar_t kSend[] = L"js_send_native";
const wchar_t kAnswer[] = L"cef_browser_callback";
const wchar_t kPage[] = L"https://page.example/login.html";

// Tells on which thread the client was destroyed.
class TrackedClientHandler : public ClientHandler {
 public:
  explicit TrackedClientHandler(std::atomic<DWORD>* destroyedOn) : destroyedOn_(destroyedOn) {}
  // A thread id is never 0 on Windows, so tests start the value at 0 and read 0 as "not destroyed
  // yet". The atomic must outlive the client.
  ~TrackedClientHandler() override { *destroyedOn_ = GetCurrentThreadId(); }

 private:
  std::atomic<DWORD>* destroyedOn_;
};

// An engine, and browsers only where the test makes them.
class ClientLife : public bridgetest::BridgeTest {};

// One browser with a login-window-like client.
class WithBrowser : public bridgetest::BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from there. Without this check the test
    // would ask for a browser from an engine that did not start.
    if (HasFatalFailure())
      return;
    client_ = NewClient();
    browser_ = OpenBrowser(client_, kPage, &parent_);
    ASSERT_NE(browser_, 0);
  }
  void TearDown() override {
    // The fixture's reference is dropped before the engine stops, so that it cannot keep the
    // client, or anything the client holds, alive into the leak count.
    client_ = nullptr;
    BridgeTest::TearDown();
  }

  // The render side sends |name| from the main frame; what the client
  // returned to the engine.
  MessageRecord::Delivery FromPage(const std::wstring& name, const std::vector<E>& elements,
                                   int browser = 0) {
    // A browser of 0 stands for the fixture's own; popup tests pass another id.
    EXPECT_TRUE(ceftest::SendToBrowser(browser != 0 ? browser : browser_, kMainFrame, name,
                                       elements));
    // Logged settles the log first, so the delivery read here is final. The last entry is this
    // send even when the test has sent the same name before; kPending means that nothing was
    // logged.
    const std::vector<MessageRecord> log = Logged(name, MessageRecord::kToBrowser);
    return log.empty() ? MessageRecord::kPending : log.back().delivery;
  }

  std::vector<MessageRecord> Answers() { return Logged(kAnswer, MessageRecord::kToRenderer); }

  CefRefPtr<ClientHandler> client_;
  int browser_ = 0;
  ParentWindow* parent_ = nullptr;
};

// ---------------------------------------------------------------------------
// Receipt

struct RecordCase {
  // What the page sends, followed by what the record must hold. argc counts every element, strings
  // or not, and an element that is not a string becomes an empty text in argv, so positions are
  // kept.
  const char* label;
  const wchar_t* name;
  std::vector<E> elements;
  int argc;
  int callback_id;
  Texts argv;
  bool respond;
};
// Without a PrintTo, GoogleTest would print the bytes of the case in its failure messages. The
// same holds for the other case types below.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class RecordFields : public WithBrowser, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordFields, CopyTheMessage) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(FromPage(c.name, c.elements), MessageRecord::kHandled);
  ASSERT_EQ(Receiver::Count(), 1u);
  // The snapshot taken inside Receive is checked, not the live record, so on_ui_thread tells which
  // thread the client called on.
  const RecordSnapshot r = Receiver::At(0);
  EXPECT_TRUE(r.on_ui_thread);
  EXPECT_EQ(r.argc, c.argc);
  EXPECT_EQ(r.callback_id, c.callback_id);
  EXPECT_EQ(r.method, c.name);
  EXPECT_TRUE(r.argv_set);
  EXPECT_EQ(r.argv, c.argv);
  EXPECT_EQ(r.user_data, &g_userDataMarker);
  // The record carries the address of the ClientHandler itself. A pointer to one of its several
  // base classes could hold a different address and would fail here.
  EXPECT_EQ(r.handler, static_cast<void*>(client_.get()));
  EXPECT_EQ(r.release, &ReleaseBrowserCallbackMessage);
  // A send expects no answer, so its respond pointer is null and a receiver has to test it before
  // calling.
  EXPECT_EQ(r.respond, c.respond ? &RespondBrowserCallbackMessage : nullptr);
}

// The id comes from the last integer element of a call: with Int(4) at position 1 and Int(6) at
// position 3 it is 6. Null, bool and double elements give no id, which leaves 0. The string with
// an embedded null has 5 characters but arrives as "ab", because argv entries end at the first
// null.
INSTANTIATE_TEST_SUITE_P(
    Messages, RecordFields,
    ::testing::Values(
        RecordCase{"CallFromTheWrapper", kCall,
                   {E::String(L"cmd"), E::Int(2), E::String(L"a"), E::String(L"b"),
                    E::String(L"c")},
                   5, 2, {L"cmd", L"", L"a", L"b", L"c"}, true},
        RecordCase{"CallWithoutAFunction", kCall,
                   {E::String(L"cmd"), E::Null(), E::String(L"a"), E::String(L"b"),
                    E::String(L"c")},
                   5, 0, {L"cmd", L"", L"a", L"b", L"c"}, true},
        RecordCase{"CallWithTwoIdsTakesTheLast", kCall,
                   {E::String(L"cmd"), E::Int(4), E::String(L"a"), E::Int(6), E::String(L"c")},
                   5, 6, {L"cmd", L"", L"a", L"", L"c"}, true},
        RecordCase{"CallWithOtherTypes", kCall,
                   {E::Bool(true), E::Double(2.5), E::String(L"x")},
                   3, 0, {L"", L"", L"x"}, true},
        RecordCase{"CallWithAnEmbeddedNull", kCall, {E::String(std::wstring(L"ab\0cd", 5)), E::Int(8)},
                   2, 8, {L"ab", L""}, true},
        RecordCase{"CallWithoutElements", kCall, {}, 0, 0, {}, true},
        RecordCase{"SendOfFourStrings", kSend,
                   {E::String(L"cmd"), E::String(L"{\"a\":1}"), E::String(L"null"),
                    E::String(L"")},
                   4, 0, {L"cmd", L"{\"a\":1}", L"null", L""}, false},
        // A send has no id, whatever integer it carries.
        RecordCase{"SendWithAnInteger", kSend,
                   {E::String(L"cmd"), E::Int(7), E::Null(), E::String(L"x")},
                   4, 0, {L"cmd", L"", L"", L"x"}, false},
        RecordCase{"SendWithoutElements", kSend, {}, 0, 0, {}, false}),
    bridgetest::ByLabel());

class OtherMessageName : public WithBrowser, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(OtherMessageName, BuildsNoRecord) {
  EXPECT_EQ(FromPage(GetParam(), {E::String(L"cmd"), E::Int(2)}), MessageRecord::kNotHandled);
  // Gives a wrongly built record the time to arrive before the count is read.
  EXPECT_TRUE(ceftest::Flush());
  EXPECT_EQ(Receiver::Count(), 0u);
}

// Other letter case, a shorter name, a trailing space, the answer's own name and an empty name
// must all miss, so the match covers the whole name exactly.
INSTANTIATE_TEST_SUITE_P(Names, OtherMessageName,
                         ::testing::Values(L"JS_CALL_NATIVE", L"Js_Send_Native", L"js_call",
                                           L"js_send_native ", L"cef_browser_callback", L""));

TEST_F(WithBrowser, ARecordRefusedByTheReceiverIsLeftToIt) {
  // With 0 from the receiver the client tells the engine that the message was not handled. That
  // does not hand the record back: the receiver still owns it.
  Receiver::SetResult(0);
  const std::vector<std::pair<const wchar_t*, std::vector<E>>> messages = {
      {kCall, {E::String(L"cmd"), E::Int(2), E::String(L"a")}},
      {kSend, {E::String(L"cmd"), E::String(L"b")}}};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(FromPage(messages[i].first, messages[i].second), MessageRecord::kNotHandled);
    // Released entries stay in the receiver's list, so the second message is found at index 1
    // although the first record is gone.
    ASSERT_EQ(Receiver::Count(), i + 1);
    EXPECT_TRUE(ceftest::Flush());
    // Neither freed nor changed after the receiver returned.
    const RecordSnapshot atReceipt = Receiver::At(i);
    // Reads the live record again through its pointers. The memcmp covers only the struct, so the
    // method and argv texts, which lie outside it, are compared on their own.
    const RecordSnapshot now = bridgetest::Snapshot(Receiver::Record(i));
    EXPECT_EQ(std::memcmp(atReceipt.bytes, now.bytes, sizeof(now.bytes)), 0);
    EXPECT_EQ(now.method, messages[i].first);
    EXPECT_EQ(now.argv, atReceipt.argv);
    // Still the receiver's to answer and release.
    if (now.respond != nullptr)
      Receiver::Respond(i, {L"late"});
    Receiver::Release(i);
  }
  const std::vector<MessageRecord> answers = Answers();
  // Two messages but one answer, as only the call has a respond function. The answer holds the
  // result string and then the call's id, 2.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Describe(answers[0].elements), (Texts{L"s:late", L"i:2"}));
}

// A client that nobody gave a receiver still ends every record it builds: a
// call is answered empty, so the page's call-back does not wait for ever, and
// no record keeps the client alive.
class WithoutReceiver : public bridgetest::BridgeTest,
                        public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(WithoutReceiver, AnswersACallEmptyReleasesTheRecordAndReturnsFalse) {
  const bool call = std::wstring(GetParam()) == kCall;
  std::atomic<DWORD> destroyedOn{0};
  CefRefPtr<ClientHandler> client = new TrackedClientHandler(&destroyedOn);
  client->SetUserData(&g_userDataMarker);
  ParentWindow* parent = nullptr;
  const int browser = OpenBrowser(client, kPage, &parent);
  ASSERT_NE(browser, 0);

  const std::vector<V> args =
      call ? std::vector<V>{V::String(L"getToken"), V::Function(L"cb"), V::String(L"a"),
                            V::String(L""), V::String(L"")}
           : std::vector<V>{V::String(L"report"), V::String(L"a"), V::String(L""),
                            V::String(L"")};
  ASSERT_TRUE(ceftest::CallNative(browser, kMainFrame, GetParam(), args).ran);
  if (call) {
    ASSERT_TRUE(ceftest::WaitForInvocations(L"cb", 1));
  }
  const std::vector<MessageRecord> sent = Logged(GetParam(), MessageRecord::kToBrowser);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].delivery, MessageRecord::kNotHandled);
  EXPECT_EQ(Receiver::Count(), 0u);

  const std::vector<MessageRecord> answers = Logged(kAnswer, MessageRecord::kToRenderer);
  if (call) {
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Describe(answers[0].elements), Texts{L"i:2"});
    const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"cb");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].args.empty());
    EXPECT_TRUE(bridgetest::PendingIds().empty());
  } else {
    EXPECT_TRUE(answers.empty());
  }

  // Released once: not too early (the engine still holds the client) and not
  // kept (once the engine lets go, this reference is the last).
  EXPECT_EQ(destroyedOn.load(), 0u);
  ASSERT_TRUE(CloseParent(parent, browser));
  EXPECT_TRUE(client->HasOneRef());
  client = nullptr;
  EXPECT_EQ(destroyedOn.load(), GetCurrentThreadId());
}

INSTANTIATE_TEST_SUITE_P(Names, WithoutReceiver, ::testing::Values(kCall, kSend));

// ---------------------------------------------------------------------------
// respond and release

struct RespondCase {
  // The message from the page, the strings the test answers with, and the elements the render side
  // must get: the results in order with the call's id as the last element.
  const char* label;
  std::vector<E> call;
  std::vector<const wchar_t*> results;
  Texts sent;
};
void PrintTo(const RespondCase& c, std::ostream* os) { *os << c.label; }

class RespondLayout : public WithBrowser, public ::testing::WithParamInterface<RespondCase> {};

TEST_P(RespondLayout, SendsTheAnswerToTheMainFrame) {
  FromPage(kCall, GetParam().call);
  ASSERT_EQ(Receiver::Count(), 1u);
  Receiver::Respond(0, GetParam().results);
  const std::vector<MessageRecord> answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].browser_id, browser_);
  EXPECT_EQ(answers[0].frame_id, ceftest::MainFrameId(browser_));
  EXPECT_EQ(Describe(answers[0].elements), GetParam().sent);
  // respond changes nothing of the record.
  EXPECT_EQ(std::memcmp(Receiver::At(0).bytes, Receiver::Record(0), sizeof(browser_callback_message)),
            0);
}

// A null result goes out as an empty string, so it keeps its place: "x", null and "z" for id 2
// become four elements, "x", "", "z" and 2. No results still send the id alone, and a call that
// had no id sends 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, RespondLayout,
    ::testing::Values(
        RespondCase{"NoStrings", {E::String(L"cmd"), E::Int(2)}, {}, {L"i:2"}},
        RespondCase{"TwoStrings", {E::String(L"cmd"), E::Int(2)}, {L"ok", L"token"},
                    {L"s:ok", L"s:token", L"i:2"}},
        RespondCase{"NullEntry", {E::String(L"cmd"), E::Int(2)}, {L"x", nullptr, L"z"},
                    {L"s:x", L"s:", L"s:z", L"i:2"}},
        RespondCase{"EmptyString", {E::String(L"cmd"), E::Int(4)}, {L""}, {L"s:", L"i:4"}},
        RespondCase{"CallWithoutAnId", {E::String(L"cmd"), E::Null()}, {L"a"},
                    {L"s:a", L"i:0"}}),
    bridgetest::ByLabel());

// What a host may pass that the answer cannot hold as it stands.
struct OddAnswerCase {
  const char* label;
  int count;
  bool null_array;  // else two strings
  Texts sent;
};
void PrintTo(const OddAnswerCase& c, std::ostream* os) { *os << c.label; }

class OddAnswer : public WithBrowser, public ::testing::WithParamInterface<OddAnswerCase> {};

TEST_P(OddAnswer, IsSentAsTheNearestSoundAnswer) {
  FromPage(kCall, {E::String(L"cmd"), E::Int(2)});
  ASSERT_EQ(Receiver::Count(), 1u);
  browser_callback_message* record = Receiver::Record(0);
  const wchar_t* strings[] = {L"a", L"b"};
  record->respond(record, GetParam().count, GetParam().null_array ? nullptr : strings);
  const std::vector<MessageRecord> answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Describe(answers[0].elements), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    HostInput, OddAnswer,
    ::testing::Values(
        // A negative count answers with no strings.
        OddAnswerCase{"MinusOne", -1, false, {L"i:2"}},
        OddAnswerCase{"MostNegative", INT_MIN, false, {L"i:2"}},
        OddAnswerCase{"NegativeWithoutArray", -3, true, {L"i:2"}},
        // No array: that many empty strings.
        OddAnswerCase{"NoneWithoutArray", 0, true, {L"i:2"}},
        OddAnswerCase{"OneWithoutArray", 1, true, {L"s:", L"i:2"}},
        OddAnswerCase{"ThreeWithoutArray", 3, true, {L"s:", L"s:", L"s:", L"i:2"}}),
    bridgetest::ByLabel());

TEST_F(WithBrowser, RespondingTwiceSendsTwiceAndThePageRunsOnce) {
  // Made through the page's own function and not with SendToBrowser, so that a real call-back is
  // waiting on the render side when the answers come.
  ceftest::CallNative(browser_, kMainFrame, kCall,
                      {V::String(L"cmd"), V::Function(L"cb"), V::String(L""), V::String(L""),
                       V::String(L"")});
  // Record 0 must be there before Respond asks for it, since the receiver's lookup throws on a
  // missing index.
  ASSERT_TRUE(Receiver::WaitForRecords(1));
  Receiver::Respond(0, {L"one"});
  Receiver::Respond(0, {L"two"});
  const std::vector<MessageRecord> answers = Answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].delivery, MessageRecord::kHandled);
  // The first answer used up the waiting call, so the second one is delivered but finds nothing to
  // run. That is why "cb" ran once, with "one".
  EXPECT_EQ(answers[1].delivery, MessageRecord::kNotHandled);
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"cb");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(bridgetest::Arguments(runs[0]), Texts{L"one"});
}

TEST_F(WithBrowser, APopupsCallIsAnsweredThroughTheFirstBrowser) {
  const ceftest::PopupResult popup =
      ceftest::OpenPopup(browser_, kMainFrame, L"https://page.example/popup.html");
  ASSERT_NE(popup.browser_id, 0);
  FromPage(kCall, {E::String(L"cmd"), E::Int(2)}, popup.browser_id);
  ASSERT_EQ(Receiver::Count(), 1u);
  Receiver::Respond(0, {L"a"});
  const std::vector<MessageRecord> answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  // The record came from the popup, yet the answer goes to the opener: respond uses the first
  // browser in the client's list, not the one that sent the call.
  EXPECT_EQ(answers[0].browser_id, browser_);
  EXPECT_EQ(answers[0].frame_id, ceftest::MainFrameId(browser_));
}

TEST_F(WithBrowser, ARecordWithoutAClientSendsNothing) {
  // The zeroed record has a null handler. An id and one result are set, so the missing client
  // alone explains why nothing is sent. Respond does not free the record, so it can live on the
  // stack.
  browser_callback_message record = {};
  record.callback_id = 2;
  const wchar_t* results[] = {L"a"};
  RespondBrowserCallbackMessage(&record, 1, results);
  EXPECT_TRUE(Answers().empty());
}

TEST_F(ClientLife, RespondAfterTheBrowserClosedThenReleaseDropsTheLastClientReference) {
  std::atomic<DWORD> destroyedOn{0};
  CefRefPtr<ClientHandler> client = new TrackedClientHandler(&destroyedOn);
  Configure(client.get());
  ParentWindow* parent = nullptr;
  const int browser = OpenBrowser(client, kPage, &parent);
  ASSERT_NE(browser, 0);
  ASSERT_TRUE(ceftest::SendToBrowser(browser, kMainFrame, kCall, {E::String(L"cmd"), E::Int(2)}));
  ASSERT_EQ(Receiver::Count(), 1u);
  // Taken from the receiver because the test releases it itself below; the Reset in the teardown
  // would otherwise release it again.
  browser_callback_message* record = Receiver::Take(0);

  ASSERT_TRUE(CloseParent(parent, browser));
  // The client is still alive but its list is empty, so respond has no browser to send through and
  // must do nothing.
  EXPECT_FALSE(client->GetBrowser());
  // Counted before and after the late answer, so the check rests on the difference alone.
  const size_t answers = Logged(kAnswer, MessageRecord::kToRenderer).size();
  const wchar_t* late[] = {L"late"};
  record->respond(record, 1, late);
  EXPECT_EQ(Logged(kAnswer, MessageRecord::kToRenderer).size(), answers);

  // The engine has let the client go: the record holds the last reference.
  client = nullptr;
  // The test's reference is gone and the client still exists, so the record must be holding one.
  EXPECT_EQ(destroyedOn.load(), 0u);
  DWORD releasingThread = 0;
  // Releases on a thread that belongs neither to the engine nor to the test. The client's
  // destructor runs on whichever thread drops the last reference, so the two ids must match.
  std::thread host([&] {
    releasingThread = GetCurrentThreadId();
    record->release(record);
  });
  host.join();
  EXPECT_NE(releasingThread, 0u);
  EXPECT_EQ(destroyedOn.load(), releasingThread);
}

class EmptyRecordRelease : public bridgetest::BridgeTest,
                           public ::testing::WithParamInterface<const wchar_t*> {};

// A record with no elements has no argument texts to free, but it still holds a client reference
// that its release must drop.
TEST_P(EmptyRecordRelease, FreesItAndDropsTheClient) {
  std::atomic<DWORD> destroyedOn{0};
  CefRefPtr<ClientHandler> client = new TrackedClientHandler(&destroyedOn);
  Configure(client.get());
  ParentWindow* parent = nullptr;
  const int browser = OpenBrowser(client, kPage, &parent);
  ASSERT_NE(browser, 0);
  ASSERT_TRUE(ceftest::SendToBrowser(browser, kMainFrame, GetParam(), {}));
  ASSERT_EQ(Receiver::Count(), 1u);
  EXPECT_EQ(Receiver::At(0).argc, 0);
  ASSERT_TRUE(CloseParent(parent, browser));
  client = nullptr;
  // Closing the browser and dropping the local reference are not enough to destroy the client;
  // only the release below does that.
  EXPECT_EQ(destroyedOn.load(), 0u);
  Receiver::Release(0);
  // Receiver::Release calls the record's release directly, so the destructor runs on the test's
  // own thread.
  EXPECT_EQ(destroyedOn.load(), GetCurrentThreadId());
}

INSTANTIATE_TEST_SUITE_P(Names, EmptyRecordRelease, ::testing::Values(kCall, kSend));

// ---------------------------------------------------------------------------
// Browser list

// A browser of the test's own whose references can be counted; the test owns
// its storage, so a release too many shows as a negative count.
class CountedBrowser : public CefBrowser {
 public:
  explicit CountedBrowser(int id) : id_(id) {}

  int refs() const { return refs_; }
  int taken() const { return taken_; }

  void AddRef() const override {
    // refs_ is the current balance, while taken_ only grows and shows how often a reference was
    // ever taken.
    ++refs_;
    ++taken_;
  }
  bool Release() const override {
    --refs_;
    // Reports that the object was not destroyed, whatever the count. Nothing is deleted here, so
    // an instance can live on the test's stack.
    return false;
  }
  bool HasOneRef() const override { return refs_ == 1; }
  bool HasAtLeastOneRef() const override { return refs_ >= 1; }

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>&) override {}
  void GetFrameNames(std::vector<CefString>&) override {}

 private:
  int id_;
  // Mutable because AddRef and Release are const, and atomic because the list changes on the UI
  // thread while the test reads the counts on its own.
  mutable std::atomic<int> refs_{0};
  mutable std::atomic<int> taken_{0};
};

// The engine calls the life span handlers on its UI thread, so tests that call them directly do so
// there too. A false result means that the function could not be run.
bool OnUi(const std::function<void()>& fn) {
  return ceftest::RunOn(TID_UI, fn);
}

TEST_F(ClientLife, ANewClientListsNoBrowser) {
  CefRefPtr<ClientHandler> client = new ClientHandler();
  EXPECT_FALSE(client->GetBrowser());
}

TEST_F(WithBrowser, GetBrowserGivesAReferenceOfTheCallersOwn) {
  CefRefPtr<CefBrowser> a = client_->GetBrowser();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetIdentifier(), browser_);
  ASSERT_TRUE(CloseParent(parent_, browser_));
  EXPECT_FALSE(client_->GetBrowser());
  // Still usable after it left the list; the teardown finds it gone once
  // this reference is dropped.
  EXPECT_EQ(a->GetIdentifier(), browser_);
  EXPECT_GE(ceftest::LiveObjects()["CefBrowser"], 1);
  a = nullptr;
}

TEST_F(WithBrowser, APopupIsListedAfterItsOpener) {
  const ceftest::PopupResult popup =
      ceftest::OpenPopup(browser_, kMainFrame, L"https://page.example/popup.html");
  ASSERT_TRUE(popup.ran);
  EXPECT_FALSE(popup.cancelled);
  ASSERT_NE(popup.browser_id, 0);
  ASSERT_TRUE(client_->GetBrowser());
  // GetBrowser gives the first entry in the list. The popup shares the client but was added later,
  // so it shows up only once its opener has closed.
  EXPECT_EQ(client_->GetBrowser()->GetIdentifier(), browser_);

  ASSERT_TRUE(ceftest::CloseBrowser(browser_, true));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(browser_));
  ASSERT_TRUE(client_->GetBrowser());
  EXPECT_EQ(client_->GetBrowser()->GetIdentifier(), popup.browser_id);

  ASSERT_TRUE(ceftest::CloseBrowser(popup.browser_id, true));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(popup.browser_id));
  EXPECT_FALSE(client_->GetBrowser());
}

TEST_F(WithBrowser, OnBeforeCloseOfAnUnlistedBrowserChangesNothing) {
  const ceftest::PopupResult popup =
      ceftest::OpenPopup(browser_, kMainFrame, L"https://page.example/popup.html");
  ASSERT_NE(popup.browser_id, 0);
  // A second client with a browser of its own supplies a real browser that client_ has never
  // listed.
  CefRefPtr<ClientHandler> other = NewClient();
  const int otherBrowser = OpenBrowser(other);
  ASSERT_NE(otherBrowser, 0);
  CefRefPtr<CefBrowser> d = other->GetBrowser();
  ASSERT_TRUE(d);

  ASSERT_TRUE(OnUi([&] { client_->OnBeforeClose(d); }));
  EXPECT_EQ(client_->GetBrowser()->GetIdentifier(), browser_);
  EXPECT_EQ(other->GetBrowser()->GetIdentifier(), otherBrowser);
  // Both entries are still there: with the first gone, the popup follows.
  ASSERT_TRUE(ceftest::CloseBrowser(browser_, true));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(browser_));
  ASSERT_TRUE(client_->GetBrowser());
  EXPECT_EQ(client_->GetBrowser()->GetIdentifier(), popup.browser_id);
  d = nullptr;
  other = nullptr;
}

TEST_F(WithBrowser, DoCloseLeavesClosingToTheEngineWhateverTheList) {
  CefRefPtr<ClientHandler> empty = new ClientHandler();
  CefRefPtr<CefBrowser> a = client_->GetBrowser();
  ASSERT_TRUE(a);
  // Set to true, so that a DoClose that was never reached cannot pass for one that answered false.
  // The three calls meet an empty list, a list of one and a list of two.
  bool answers[3] = {true, true, true};
  ASSERT_TRUE(OnUi([&] { answers[0] = empty->DoClose(a); }));
  ASSERT_TRUE(OnUi([&] { answers[1] = client_->DoClose(a); }));
  const ceftest::PopupResult popup =
      ceftest::OpenPopup(browser_, kMainFrame, L"https://page.example/popup.html");
  ASSERT_NE(popup.browser_id, 0);
  ASSERT_TRUE(OnUi([&] { answers[2] = client_->DoClose(a); }));
  EXPECT_FALSE(answers[0]);
  EXPECT_FALSE(answers[1]);
  EXPECT_FALSE(answers[2]);
  // Asking changed nothing: the browser is still open and listed.
  EXPECT_EQ(client_->GetBrowser()->GetIdentifier(), browser_);
  EXPECT_TRUE(ceftest::BrowserWindow(browser_) != nullptr);
  a = nullptr;
}

TEST_F(ClientLife, ABrowserListedTwiceLeavesOneEntryPerClose) {
  // Declared before the client, so it is destroyed after it and the client's last Release still
  // has an object to work on.
  CountedBrowser a(101);
  CefRefPtr<ClientHandler> client = new ClientHandler();
  ASSERT_TRUE(OnUi([&] {
    client->OnAfterCreated(&a);
    client->OnAfterCreated(&a);
  }));
  // Each entry holds a reference of its own, so listing the same browser twice gives 2. Each close
  // then removes one matching entry, which takes the count from 2 to 1 and then to 0.
  EXPECT_EQ(a.refs(), 2);
  ASSERT_TRUE(OnUi([&] { client->OnBeforeClose(&a); }));
  EXPECT_EQ(a.refs(), 1);
  // The reference that GetBrowser returns ends with this statement, so it does not show in the
  // later counts.
  EXPECT_EQ(client->GetBrowser().get(), static_cast<CefBrowser*>(&a));
  ASSERT_TRUE(OnUi([&] { client->OnBeforeClose(&a); }));
  EXPECT_EQ(a.refs(), 0);
  EXPECT_FALSE(client->GetBrowser());
}

TEST_F(ClientLife, DestroyingAClientReleasesEachListedBrowserOnce) {
  CountedBrowser a(101);
  CountedBrowser b(102);
  CefRefPtr<ClientHandler> client = new ClientHandler();
  ASSERT_TRUE(OnUi([&] {
    client->OnAfterCreated(&a);
    client->OnAfterCreated(&b);
  }));
  EXPECT_EQ(a.refs(), 1);
  EXPECT_EQ(b.refs(), 1);
  EXPECT_EQ(client->GetBrowser().get(), static_cast<CefBrowser*>(&a));
  // Makes sure that the next line really destroys the client; with another holder left, the counts
  // below would stay at 1.
  ASSERT_TRUE(client->HasOneRef());
  client = nullptr;
  // Exactly 0: a leaked entry would leave 1 and a second release would give -1.
  EXPECT_EQ(a.refs(), 0);
  EXPECT_EQ(b.refs(), 0);
}

TEST_F(ClientLife, GetBrowserOnAnotherThreadSeesABrowserOrNothing) {
  CefRefPtr<ClientHandler> client = NewClient();
  HANDLE sawBrowser = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE sawNothing = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> broken{0};
  uitest::BoundedThreads reader;
  reader.Start("the reading thread", [&](uitest::Step& step) {
    CefRefPtr<CefBrowser> kept;  // held across the list's changes
    step.Enter("GetBrowser");
    while (!stop) {
      CefRefPtr<CefBrowser> b = client->GetBrowser();
      if (!b) {
        SetEvent(sawNothing);
        continue;
      }
      const int id = b->GetIdentifier();
      if (id < 1 || id > 100 || !b->IsSame(b))
        ++broken;
      else
        SetEvent(sawBrowser);
      kept = b;
    }
    step.Enter("its end");
  });
  // Also when a check below ends the test early.
  struct StopOnLeaving {
    std::atomic<bool>& stop;
    ~StopOnLeaving() { stop = true; }
  } stopOnLeaving{stop};

  for (int round = 0; round < 5; ++round) {
    ResetEvent(sawBrowser);
    ParentWindow* parent = nullptr;
    const int browser = OpenBrowser(client, kPage, &parent);
    ASSERT_NE(browser, 0);
    EXPECT_EQ(WaitForSingleObject(sawBrowser, ceftest::kDefaultTimeoutMs), WAIT_OBJECT_0);
    ASSERT_TRUE(CloseParent(parent, browser));
    ResetEvent(sawNothing);
    EXPECT_EQ(WaitForSingleObject(sawNothing, ceftest::kDefaultTimeoutMs), WAIT_OBJECT_0);
  }
  stop = true;
  reader.Join();
  CloseHandle(sawBrowser);
  CloseHandle(sawNothing);
  EXPECT_EQ(broken.load(), 0);
}

// ---------------------------------------------------------------------------
// Getters

struct GetterCase {
  const char* label;
  // The getter's result and the client seen through that interface.
  std::function<std::pair<const void*, const void*>(ClientHandler*)> get;
};
void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.label; }

// Builds a case for a getter that must return the client itself. Casting to Interface* first gives
// the address of that base inside the client, which is what the getter's pointer holds; both are
// then compared as plain addresses.
template <typename Interface>
GetterCase Same(const char* label, CefRefPtr<Interface> (ClientHandler::*getter)()) {
  return GetterCase{label, [getter](ClientHandler* c) {
                      CefRefPtr<Interface> got = (c->*getter)();
                      // A new counted reference of its own.
                      EXPECT_FALSE(c->HasOneRef());
                      return std::make_pair(static_cast<const void*>(got.get()),
                                            static_cast<const void*>(static_cast<Interface*>(c)));
                    }};
}

// Builds a case for a getter that must return null, which leaves the engine's default behaviour in
// place. The call goes through the virtual function, so an override added to ClientHandler would
// be noticed.
template <typename Interface>
GetterCase Default(const char* label, CefRefPtr<Interface> (CefClient::*getter)()) {
  return GetterCase{label, [getter](ClientHandler* c) {
                      CefRefPtr<Interface> got = (c->*getter)();
                      return std::make_pair(static_cast<const void*>(got.get()),
                                            static_cast<const void*>(nullptr));
                    }};
}

// Needs no engine: it only creates a client and calls its getters.
class ClientGetter : public ::testing::TestWithParam<GetterCase> {};

TEST_P(ClientGetter, GivesTheClientThroughItsInterfaceOrTheEngineDefault) {
  CefRefPtr<ClientHandler> client = new ClientHandler();
  ASSERT_TRUE(client->HasOneRef());
  const std::pair<const void*, const void*> got = GetParam().get(client.get());
  EXPECT_EQ(got.first, got.second);
  // The reference that the getter gave out has been dropped inside get, so the count must be back
  // to one.
  EXPECT_TRUE(client->HasOneRef());
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ClientGetter,
    ::testing::Values(Same<CefContextMenuHandler>("ContextMenu", &ClientHandler::GetContextMenuHandler),
                      Same<CefDisplayHandler>("Display", &ClientHandler::GetDisplayHandler),
                      Same<CefJSDialogHandler>("JSDialog", &ClientHandler::GetJSDialogHandler),
                      Same<CefKeyboardHandler>("Keyboard", &ClientHandler::GetKeyboardHandler),
                      Same<CefLifeSpanHandler>("LifeSpan", &ClientHandler::GetLifeSpanHandler),
                      Same<CefLoadHandler>("Load", &ClientHandler::GetLoadHandler),
                      Same<CefRequestHandler>("Request", &ClientHandler::GetRequestHandler),
                      Default<CefAudioHandler>("Audio", &CefClient::GetAudioHandler),
                      Default<CefDialogHandler>("Dialog", &CefClient::GetDialogHandler),
                      Default<CefDownloadHandler>("Download", &CefClient::GetDownloadHandler),
                      Default<CefDragHandler>("Drag", &CefClient::GetDragHandler),
                      Default<CefFindHandler>("Find", &CefClient::GetFindHandler),
                      Default<CefFocusHandler>("Focus", &CefClient::GetFocusHandler),
                      Default<CefRenderHandler>("Render", &CefClient::GetRenderHandler)),
    bridgetest::ByLabel());

// ---------------------------------------------------------------------------
// Display handlers

std::wstring WindowText(HWND hwnd) {
  wchar_t text[256] = {};
  // Returns 0 both for an empty text and for a failure, and either gives an empty string. Text
  // beyond 255 characters would be cut.
  const int n = GetWindowTextW(hwnd, text, 256);
  return std::wstring(text, n > 0 ? n : 0);
}

struct TitleCase {
  const char* label;
  const wchar_t* title;
  bool in_popup;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.label; }

class TitleChange : public WithBrowser, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleChange, BecomesTheBrowserWindowsText) {
  int target = browser_;
  if (GetParam().in_popup) {
    const ceftest::PopupResult popup =
        ceftest::OpenPopup(browser_, kMainFrame, L"https://page.example/popup.html");
    ASSERT_NE(popup.browser_id, 0);
    target = popup.browser_id;
  }
  // Kept so that the popup case can show that a popup's title leaves its opener's window alone.
  const std::wstring browserText = WindowText(ceftest::BrowserWindow(browser_));
  // A known text goes in first, so that the empty title has something to replace; otherwise a
  // window that never had a text would pass.
  ASSERT_TRUE(ceftest::SetTitle(target, L"before"));
  ASSERT_TRUE(ceftest::SetTitle(target, GetParam().title));
  HWND window = ceftest::BrowserWindow(target);
  ASSERT_TRUE(window != nullptr);
  EXPECT_EQ(WindowText(window), GetParam().title);
  // The dialog's own caption stays, and so does the opener's window.
  EXPECT_EQ(WindowText(parent_->hwnd()), L"parent");
  if (GetParam().in_popup) {
    EXPECT_EQ(WindowText(ceftest::BrowserWindow(browser_)), browserText);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleChange,
                         ::testing::Values(TitleCase{"Plain", L"Welcome", false},
                                           TitleCase{"Wide", L"\u767b\u5f55 \u4e2d\u5fc3", false},
                                           TitleCase{"Empty", L"", false},
                                           TitleCase{"Popup", L"Popup title", true}),
    bridgetest::ByLabel());

// Catches OutputDebugStringW: without a debugger the system raises it as an
// exception (the wide kind, or the narrow one that Wine and older Windows use).
const DWORD kPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C
const DWORD kPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C

// The thread is kept because any thread in the process may write debug output, and the tests want
// the lines of just one.
struct DebugLine {
  DWORD thread;
  std::wstring text;
};
std::mutex g_debugMutex;
std::vector<DebugLine> g_debugLines;

// Called for every exception raised in the process, on the raising thread. Whatever is not debug
// output has to be passed on, or real errors would be swallowed.
LONG CALLBACK CatchDebugOutput(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  // The second parameter is the address of the text. Other exceptions, such as an access
  // violation, also carry two parameters; they get past this test but leave at the code check,
  // before anything is read as text.
  if (r->NumberParameters < 2 || r->ExceptionInformation[1] == 0)
    return EXCEPTION_CONTINUE_SEARCH;
  std::wstring text;
  if (r->ExceptionCode == kPrintWide) {
    text = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
  } else if (r->ExceptionCode == kPrintNarrow) {
    const char* narrow = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
    // Widens byte by byte, which is right for ASCII such as the line expected below.
    text.assign(narrow, narrow + std::strlen(narrow));
  } else {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  std::lock_guard<std::mutex> lock(g_debugMutex);
  g_debugLines.push_back(DebugLine{GetCurrentThreadId(), text});
  // Marks the exception as dealt with, so the thread that wrote the line carries on.
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Collects debug output for as long as it lives. The lines are shared and cleared by each new
// instance, so only one may be in use at a time.
class DebugOutput {
 public:
  DebugOutput() {
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugLines.clear();
    // A first argument of 1 puts the handler at the front of the chain, ahead of those registered
    // earlier.
    handler_ = AddVectoredExceptionHandler(1, CatchDebugOutput);
  }
  ~DebugOutput() { RemoveVectoredExceptionHandler(handler_); }
  Texts On(DWORD thread) {
    std::lock_guard<std::mutex> lock(g_debugMutex);
    Texts out;
    for (const DebugLine& l : g_debugLines) {
      if (l.thread == thread)
        out.push_back(l.text);
    }
    return out;
  }

 private:
  PVOID handler_;
};

class StatusMessage : public WithBrowser, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(StatusMessage, WritesOnlyTheFixedLine) {
  // Found out before the capture starts, so that running the lookup on the UI thread cannot add
  // lines to it.
  const DWORD ui = bridgetest::EngineThreadId(TID_UI);
  DebugOutput output;
  ASSERT_TRUE(ceftest::SetStatusMessage(browser_, GetParam()));
  // Compares the whole list: one line and no more from the UI thread, without the status text,
  // whatever that text was.
  EXPECT_EQ(output.On(ui), Texts{L"OnStatusMessage\n"});
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusMessage,
                         ::testing::Values(L"Loading https://page.example/", L"",
                                           L"\u6b63\u5728\u52a0\u8f7d"));

// ---------------------------------------------------------------------------
// Request handler

TEST_F(ClientLife, GetResourceRequestHandlerIsTheClientWithTheFlagUntouched) {
  CefRefPtr<ClientHandler> client = new ClientHandler();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  // The values 0 to 7 cover all combinations of the three flags. With 5, for example, navigation
  // and disable are true and download is false.
  for (int bits = 0; bits < 8; ++bits) {
    const bool navigation = bits & 1;
    const bool download = bits & 2;
    bool disable = bits & 4;
    CefRefPtr<CefResourceRequestHandler> got = client->GetResourceRequestHandler(
        nullptr, nullptr, request, navigation, download, L"https://other.example/", disable);
    EXPECT_EQ(got.get(), static_cast<CefResourceRequestHandler*>(client.get())) << bits;
    // The flag is passed by reference, so the client could change it; it must come back as it went
    // in.
    EXPECT_EQ(disable, (bits & 4) != 0) << bits;
  }
  request = nullptr;
}

struct RequestCase {
  const char* label;
  cef_resource_type_t type;
  bool navigation;
  bool download;
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.label; }

class EngineRequest : public WithBrowser, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(EngineRequest, GetsTheClientAsItsResourceHandler) {
  ceftest::RequestInit request;
  request.url = L"https://page.example/asset";
  request.resource_type = GetParam().type;
  request.is_navigation = GetParam().navigation;
  request.is_download = GetParam().download;
  const ceftest::RequestResult r = ceftest::MakeRequest(browser_, kMainFrame, request);
  EXPECT_TRUE(r.ran);
  // CEF asks for the resource handler on its IO thread, not on the UI thread where the client's
  // list changes.
  EXPECT_TRUE(r.on_io_thread);
  EXPECT_TRUE(r.resource_handler_given);
  EXPECT_FALSE(r.disable_default_handling);
  // The request goes on at once: the client neither cancels it nor holds it for a later decision.
  EXPECT_EQ(r.result, RV_CONTINUE);
}

// The download differs from the main document in its download flag alone; both are main-frame
// navigations.
INSTANTIATE_TEST_SUITE_P(Requests, EngineRequest,
                         ::testing::Values(RequestCase{"MainDocument", RT_MAIN_FRAME, true, false},
                                           RequestCase{"Image", RT_IMAGE, false, false},
                                           RequestCase{"Download", RT_MAIN_FRAME, true, true}),
    bridgetest::ByLabel());

}  // namespace
