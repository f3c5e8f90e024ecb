// The render side of the page bridge: the two native functions (messages to
// the browser, the table of waiting calls) and the answers that come back.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge_test_support.h"
#include "cef/ClientAppExtensionHandler.h"

namespace {

using bridgetest::Arguments;
using bridgetest::Describe;
using bridgetest::Logged;
using bridgetest::PendingCall;
using bridgetest::PendingCalls;
using bridgetest::PendingIds;
using bridgetest::Receiver;
using ceftest::kMainFrame;
using ceftest::MessageRecord;
using E = ceftest::ListElement;
using V = ceftest::TestValue;
using Texts = std::vector<std::wstring>;

// This and kSend are both the name of the native function the page calls and the name of the
// message it sends to the browser. kAnswer names the message that travels the other way.
const wchar_t kCall[] = L"js_call_native";
const wchar_t kSend[] = L"js_send_native";
const wchar_t kAnswer[] = L"cef_browser_callback";

// One browser with a login-window-like client; the page calls through it.
class RenderSide : public bridgetest::BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so its failure has to be looked for
    // here before a browser is opened.
    if (HasFatalFailure())
      return;
    client_ = NewClient();
    browser_ = OpenBrowser(client_);
    ASSERT_NE(browser_, 0);
  }
  void TearDown() override {
    // The fixture's own reference goes first, so that it does not keep the client alive into the
    // base teardown.
    client_ = nullptr;
    BridgeTest::TearDown();
  }

  // Runs the native function in the given frame of the fixture's browser. The result tells apart
  // whether it ran, whether it accepted the name, and whether it set a return value or an
  // exception.
  ceftest::NativeCallResult Native(const std::wstring& name, const std::vector<V>& args,
                                   int64 frame = kMainFrame) {
    return ceftest::CallNative(browser_, frame, name, args);
  }

  // Elements of the last message of |name| that the render side sent.
  Texts LastSent(const std::wstring& name) {
    const std::vector<MessageRecord> sent = Logged(name, MessageRecord::kToBrowser);
    // The placeholder differs from an empty list, which is what a message without elements gives,
    // as in the NoArguments cases.
    if (sent.empty())
      return {L"<nothing sent>"};
    return Describe(sent.back().elements);
  }

  // Sends an answer to the main frame's render side; what the render-process
  // handler returned.
  MessageRecord::Delivery Answer(const std::vector<E>& elements,
                                 const std::wstring& name = kAnswer) {
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(ceftest::SendToRenderer(browser_, kMainFrame, name, elements));
    // The direction is part of the filter because a name can occur both ways: one Unanswered case
    // sends js_call_native to the render side.
    const std::vector<MessageRecord> log = Logged(name, MessageRecord::kToRenderer);
    // The tests expect kHandled or kNotHandled, so a message that never reached the log fails
    // either expectation.
    if (log.empty())
      return MessageRecord::kPending;
    return log.back().delivery;
  }

  CefRefPtr<ClientHandler> client_;
  int browser_ = 0;
};

// The native function accepted the call and left both return value and exception unset, so the
// page sees undefined.
void ExpectPlainReturn(const ceftest::NativeCallResult& r) {
  EXPECT_TRUE(r.ran);
  EXPECT_TRUE(r.returned);
  EXPECT_FALSE(r.retval_set);
  EXPECT_FALSE(r.exception_set);
}

// ---------------------------------------------------------------------------
// js_send_native

struct SendCase {
  const char* label;
  std::vector<V> args;
  // Expected elements as Describe writes them: "s:" and the text for a string, "i:" and the number
  // for an integer, "null" for a null.
  Texts elements;
};
// GoogleTest prints parameters through this overload; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.label; }

class SendLayout : public RenderSide, public ::testing::WithParamInterface<SendCase> {};

// An argument that is no string still takes its place in the message, as an empty string, so the
// positions of the later ones hold. In ObjectNameWithStrings the object and the function become
// "s:" while "a" and "c" stay second and fourth.
TEST_P(SendLayout, EveryArgumentIsAStringElement) {
  ExpectPlainReturn(Native(kSend, GetParam().args));
  EXPECT_EQ(LastSent(kSend), GetParam().elements);
  const std::vector<MessageRecord> sent = Logged(kSend, MessageRecord::kToBrowser);
  // LastSent looks at the last message only; the count shows that one call sends one message.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].browser_id, browser_);
  EXPECT_EQ(sent[0].frame_id, ceftest::MainFrameId(browser_));
  // A send waits for nothing, whatever it carries.
  EXPECT_TRUE(PendingIds().empty());
}

// The number 5 is expected as "s:" and not as "s:5", since values are not converted to text. The
// string "null" stays a string with that text. With no arguments a message still leaves, with no
// elements.
INSTANTIATE_TEST_SUITE_P(
    Pages, SendLayout,
    ::testing::Values(
        SendCase{"Strings",
                 {V::String(L"login"), V::String(L"{\"a\":1}"), V::String(L"null"), V::String(L"")},
                 {L"s:login", L"s:{\"a\":1}", L"s:null", L"s:"}},
        // The wrapper passes undefined for data arguments the page left out.
        SendCase{"OnlyAName",
                 {V::String(L"cmd"), V::Undefined(), V::Undefined(), V::Undefined()},
                 {L"s:cmd", L"s:", L"s:", L"s:"}},
        SendCase{"NumbersAndBooleans",
                 {V::String(L"cmd"), V::Int(5), V::Bool(true), V::Double(2.5)},
                 {L"s:cmd", L"s:", L"s:", L"s:"}},
        SendCase{"NameThatIsNoString",
                 {V::Null(), V::Object(L"o"), V::Function(L"f"), V::UInt(7)},
                 {L"s:", L"s:", L"s:", L"s:"}},
        SendCase{"ObjectNameWithStrings",
                 {V::Object(L"o"), V::String(L"a"), V::ThrowingFunction(L"t"), V::String(L"c")},
                 {L"s:", L"s:a", L"s:", L"s:c"}},
        SendCase{"NoArguments", {}, {}}),
    bridgetest::ByLabel());

// ---------------------------------------------------------------------------
// js_call_native

struct CallCase {
  const char* label;
  std::vector<V> args;
  // Unlike a send, a call turns an argument that is neither string nor function into null, and a
  // function into the id drawn for it.
  Texts elements;
  std::vector<int> pending;  // table keys afterwards
  const wchar_t* runs;       // function that the answer to the pending id runs
  const wchar_t* receiver;   // its `this`
  // These ids went out in the message, but a later function of the same call took over the waiting
  // entry.
  std::vector<int> dead_ids; // ids sent that name no entry
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.label; }

class CallLayout : public RenderSide, public ::testing::WithParamInterface<CallCase> {};

// Makes one page call, checks the message and the entry that waits for its answer, then answers
// it. A call draws an id for each function it passes but keeps one entry, under the last id. In
// TwoFunctions the message carries 2 and 4, and only 4 waits.
TEST_P(CallLayout, ElementsAndTheWaitingEntry) {
  const CallCase& c = GetParam();
  ExpectPlainReturn(Native(kCall, c.args));
  EXPECT_EQ(LastSent(kCall), c.elements);

  const std::vector<PendingCall> pending = PendingCalls();
  // ASSERT, because pending[0] is read below and must exist when a key is expected.
  ASSERT_EQ(PendingIds(), c.pending);
  // Without a function nothing waits, so there is no answer to try.
  if (c.pending.empty())
    return;
  const PendingCall& entry = pending[0];
  EXPECT_EQ(entry.request_id, entry.key);
  EXPECT_TRUE(entry.has_function);
  EXPECT_TRUE(entry.has_context);
  EXPECT_TRUE(entry.context_valid);
  // An entry without a receiver is later called on the global object. The wstring makes this a
  // comparison of texts and not of pointers.
  EXPECT_EQ(entry.has_receiver, std::wstring(c.receiver) != L"global");

  // Sent while the real entry still waits: an id that was given out but not kept must not reach
  // the function of another id.
  for (int id : c.dead_ids)
    EXPECT_EQ(Answer({E::Int(id)}), MessageRecord::kNotHandled) << id;
  // The id is the last element of an answer; what stands before it becomes the function's
  // arguments, here "r" alone.
  EXPECT_EQ(Answer({E::String(L"r"), E::Int(c.pending[0])}), MessageRecord::kHandled);
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(c.runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].receiver, c.receiver);
  EXPECT_EQ(Arguments(runs[0]), Texts{L"r"});
  EXPECT_TRUE(PendingIds().empty());
}

// The last object among the arguments becomes the receiver, wherever it stands: in ObjectAsName it
// is the first argument, and in LaterObjectIsTheReceiver "two" replaces "one". The objects
// themselves travel as null. A string, a number or a missing call-back leaves the table empty.
INSTANTIATE_TEST_SUITE_P(
    Pages, CallLayout,
    ::testing::Values(
        CallCase{"FunctionAsCallBack",
                 {V::String(L"cmd"), V::Function(L"cb"), V::String(L"a"), V::String(L"b"),
                  V::String(L"c")},
                 {L"s:cmd", L"i:2", L"s:a", L"s:b", L"s:c"},
                 {2}, L"cb", L"global", {}},
        CallCase{"NoCallBack",
                 {V::String(L"cmd"), V::Undefined(), V::String(L"a"), V::String(L"b"),
                  V::String(L"c")},
                 {L"s:cmd", L"null", L"s:a", L"s:b", L"s:c"},
                 {}, L"", L"", {}},
        CallCase{"NullCallBack",
                 {V::String(L"cmd"), V::Null(), V::String(L"a"), V::String(L"b"), V::String(L"c")},
                 {L"s:cmd", L"null", L"s:a", L"s:b", L"s:c"},
                 {}, L"", L"", {}},
        CallCase{"NumberCallBack",
                 {V::String(L"cmd"), V::Int(3), V::Double(1.5), V::Bool(false), V::UInt(9)},
                 {L"s:cmd", L"null", L"null", L"null", L"null"},
                 {}, L"", L"", {}},
        // An object that is not a function only names a receiver, and without
        // a function nothing keeps it.
        CallCase{"ObjectCallBack",
                 {V::String(L"cmd"), V::Object(L"o"), V::String(L"a"), V::String(L"b"),
                  V::String(L"c")},
                 {L"s:cmd", L"null", L"s:a", L"s:b", L"s:c"},
                 {}, L"", L"", {}},
        CallCase{"TwoFunctions",
                 {V::String(L"cmd"), V::Function(L"first"), V::String(L"a"),
                  V::Function(L"second"), V::String(L"c")},
                 {L"s:cmd", L"i:2", L"s:a", L"i:4", L"s:c"},
                 {4}, L"second", L"global", {2}},
        CallCase{"ObjectAsName",
                 {V::Object(L"page"), V::Function(L"cb"), V::String(L"a"), V::String(L"b"),
                  V::String(L"c")},
                 {L"null", L"i:2", L"s:a", L"s:b", L"s:c"},
                 {2}, L"cb", L"page", {}},
        CallCase{"LaterObjectIsTheReceiver",
                 {V::String(L"cmd"), V::Function(L"cb"), V::Object(L"one"), V::Object(L"two"),
                  V::String(L"c")},
                 {L"s:cmd", L"i:2", L"null", L"null", L"s:c"},
                 {2}, L"cb", L"two", {}},
        CallCase{"ThrowingFunctionIsAFunction",
                 {V::String(L"cmd"), V::ThrowingFunction(L"bad")},
                 {L"s:cmd", L"i:2"},
                 {2}, L"bad", L"global", {}},
        CallCase{"NoArguments", {}, {}, {}, L"", L"", {}}),
    bridgetest::ByLabel());

TEST_F(RenderSide, IdsGoTwoFourSixAndCountAgainForANewHandler) {
  Native(kCall, {V::String(L"a"), V::Function(L"f1")});
  // The inner parentheses are needed: the macro would otherwise split its arguments at the comma
  // inside the braces.
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:a", L"i:2"}));
  // Neither a call without a function nor a send with one uses up an id.
  Native(kCall, {V::String(L"b"), V::Null()});
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:b", L"null"}));
  // The function in this send goes out as an empty string, so the next call gets 4 and not 6.
  Native(kSend, {V::String(L"s"), V::Function(L"fs"), V::String(L""), V::String(L"")});
  Native(kCall, {V::String(L"c"), V::Function(L"f2")});
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:c", L"i:4"}));
  Native(kCall, {V::String(L"d"), V::Function(L"f3")});
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:d", L"i:6"}));
  // None of the three was answered, so all of them still wait, in the order of their ids.
  EXPECT_EQ(PendingIds(), (std::vector<int>{2, 4, 6}));

  // A fresh engine start builds a new application object and with it a new
  // handler, whose count starts over.
  CefRefPtr<ClientAppExtensionHandler> first = g_extensionHandler;
  // The test lets go of its client before the engine it belongs to is stopped.
  client_ = nullptr;
  StopEngine();
  StartEngine();
  // StopEngine and StartEngine may fail with an ASSERT of their own, which does not leave this
  // test.
  ASSERT_FALSE(HasFatalFailure());
  // The old handler is still held by first, so its memory cannot have been used again and
  // different addresses mean different objects.
  EXPECT_NE(g_extensionHandler.get(), first.get());
  first = nullptr;
  client_ = NewClient();
  // The former browser went with the engine; browser_ has to name one of the new engine before
  // Native is used again.
  browser_ = OpenBrowser(client_);
  ASSERT_NE(browser_, 0);
  Native(kCall, {V::String(L"e"), V::Function(L"f4")});
  // The old handler would have given 8 here.
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:e", L"i:2"}));
}

class OtherNativeName : public RenderSide, public ::testing::WithParamInterface<const wchar_t*> {};

// Names are compared exactly: other case, a shortened name, a trailing space and even the answer's
// own name are refused.
TEST_P(OtherNativeName, IsRefusedAndSendsNothing) {
  // Taken before the call, so that messages already in the log do not count against it.
  const size_t logged = bridgetest::SettledLog().size();
  const ceftest::NativeCallResult r =
      Native(GetParam(), {V::String(L"cmd"), V::Function(L"cb"), V::String(L"a"),
                          V::String(L"b"), V::String(L"c")});
  EXPECT_TRUE(r.ran);
  // False tells CEF that the handler did not handle the call. The handler itself sets neither a
  // return value nor an exception.
  EXPECT_FALSE(r.returned);
  EXPECT_FALSE(r.retval_set);
  EXPECT_FALSE(r.exception_set);
  EXPECT_EQ(bridgetest::SettledLog().size(), logged);
  // The arguments include a function, so an id drawn before the name was checked could show up
  // here.
  EXPECT_TRUE(PendingIds().empty());
  EXPECT_EQ(Receiver::Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, OtherNativeName,
                         ::testing::Values(L"JS_CALL_NATIVE", L"js_Send_Native", L"js_call",
                                           L"js_send_native ", L"cef_browser_callback", L""));

TEST_F(RenderSide, TheMessageLeavesThroughTheFocusedFrame) {
  const int64 child = ceftest::AddSubframe(browser_, L"child", L"https://page.example/c.html");
  ASSERT_NE(child, 0);
  ASSERT_TRUE(ceftest::SetFocusedFrame(browser_, child));
  // The call comes from the main frame while the child has the focus, so the child's id in the
  // message can only come from the focus.
  Native(kCall, {V::String(L"cmd"), V::Function(L"cb")}, ceftest::MainFrameId(browser_));
  const std::vector<MessageRecord> sent = Logged(kCall, MessageRecord::kToBrowser);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].frame_id, child);
  EXPECT_EQ(sent[0].delivery, MessageRecord::kHandled);
}

// ---------------------------------------------------------------------------
// Test-local V8 objects, for what the engine's own cannot be made to do.

class FakeV8Value : public CefV8Value {
 public:
  // A value that is a function and nothing more special. With throws set, ExecuteFunction raises a
  // C++ exception, which a page function of the engine does not. Create it with new and hold it in
  // a CefRefPtr, since the last Release deletes it.
  explicit FakeV8Value(bool throws = false) : throws_(throws) {}

  // Called on every reference taken, after the count went up.
  std::function<void()> on_add_ref;
  int executions = 0;
  Texts last_arguments;

  void AddRef() const override {
    // The count rises before the hook runs, so the hook sees the new reference included. The
    // member is mutable because CEF declares AddRef and Release const.
    ++refs_;
    if (on_add_ref)
      on_add_ref();
  }
  bool Release() const override {
    // Nothing of the object may be touched after the delete, so the result is returned at once.
    if (--refs_ == 0) {
      delete this;
      return true;
    }
    return false;
  }
  bool HasOneRef() const override { return refs_ == 1; }
  bool HasAtLeastOneRef() const override { return refs_ >= 1; }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return false; }
  bool IsNull() override { return false; }
  bool IsBool() override { return false; }
  bool IsInt() override { return false; }
  bool IsUInt() override { return false; }
  bool IsDouble() override { return false; }
  bool IsDate() override { return false; }
  bool IsString() override { return false; }
  // A V8 function is an object as well, so this and IsFunction both answer true.
  bool IsObject() override { return true; }
  bool IsArray() override { return false; }
  bool IsArrayBuffer() override { return false; }
  bool IsFunction() override { return true; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  bool GetBoolValue() override { return false; }
  int32 GetIntValue() override { return 0; }
  uint32 GetUIntValue() override { return 0; }
  double GetDoubleValue() override { return 0; }
  CefTime GetDateValue() override { return CefTime(); }
  CefString GetStringValue() override { return CefString(); }
  bool IsUserCreated() override { return true; }
  bool HasException() override { return false; }
  CefRefPtr<CefV8Exception> GetException() override { return nullptr; }
  bool ClearException() override { return false; }
  bool WillRethrowExceptions() override { return false; }
  bool SetRethrowExceptions(bool) override { return false; }
  bool HasValue(const CefString&) override { return false; }
  bool HasValue(int) override { return false; }
  bool DeleteValue(const CefString&) override { return false; }
  bool DeleteValue(int) override { return false; }
  CefRefPtr<CefV8Value> GetValue(const CefString&) override { return nullptr; }
  CefRefPtr<CefV8Value> GetValue(int) override { return nullptr; }
  bool SetValue(const CefString&, CefRefPtr<CefV8Value>, PropertyAttribute) override {
    return false;
  }
  bool SetValue(int, CefRefPtr<CefV8Value>) override { return false; }
  bool SetValue(const CefString&, AccessControl, PropertyAttribute) override { return false; }
  bool GetKeys(std::vector<CefString>&) override { return false; }
  bool SetUserData(CefRefPtr<CefBaseRefCounted>) override { return false; }
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return nullptr; }
  int GetExternallyAllocatedMemory() override { return 0; }
  int AdjustExternallyAllocatedMemory(int) override { return 0; }
  int GetArrayLength() override { return 0; }
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() override {
    return nullptr;
  }
  bool NeuterArrayBuffer() override { return false; }
  CefString GetFunctionName() override { return CefString(L"fake"); }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return nullptr; }
  // Notes the call and its arguments as text before it may throw, so a failed call can still be
  // examined. The arguments of an earlier call are dropped.
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override {
    ++executions;
    last_arguments.clear();
    for (const CefRefPtr<CefV8Value>& a : arguments)
      last_arguments.push_back(a->GetStringValue().ToWString());
    if (throws_)
      throw std::runtime_error("call-back failed");
    // CEF returns null when a function threw. The test that uses this value without throws still
    // expects its answer to count as handled.
    return nullptr;
  }
  // The context is ignored and the call counted in the same place, so the tests do not depend on
  // which of the two ways the handler takes.
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context>,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override {
    return ExecuteFunction(object, arguments);
  }

 private:
  bool throws_;
  // Atomic, since references are taken and dropped both on the test's thread and on the renderer
  // thread. It starts at 0 and the first CefRefPtr makes it 1.
  mutable std::atomic<int> refs_{0};
};

class FakeV8Context : public CefV8Context {
 public:
  explicit FakeV8Context(bool enter_throws) : enter_throws_(enter_throws) {}

  // Counted before Enter may throw: a failed entry shows as 1 enter and 0 exits.
  int enters = 0;
  int exits = 0;

  void AddRef() const override { ++refs_; }
  bool Release() const override {
    if (--refs_ == 0) {
      delete this;
      return true;
    }
    return false;
  }
  bool HasOneRef() const override { return refs_ == 1; }
  bool HasAtLeastOneRef() const override { return refs_ >= 1; }

  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return nullptr; }
  bool IsValid() override { return true; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame() override { return nullptr; }
  CefRefPtr<CefV8Value> GetGlobal() override { return nullptr; }
  // An exception from here stands for a context that cannot be entered any more; the caller must
  // then not call Exit.
  bool Enter() override {
    ++enters;
    if (enter_throws_)
      throw std::runtime_error("context gone");
    return true;
  }
  bool Exit() override {
    ++exits;
    return true;
  }
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  bool Eval(const CefString&, const CefString&, int, CefRefPtr<CefV8Value>&,
            CefRefPtr<CefV8Exception>&) override {
    return false;
  }

 private:
  bool enter_throws_;
  mutable std::atomic<int> refs_{0};
};

// An answer whose id is not in the table is not handled, so the entry has to be there before the
// message can be answered. The order is made visible through the reference count: each reference
// taken to the fake function notes how many calls had been sent by then.
TEST_F(RenderSide, TheTableEntryIsStoredBeforeTheMessageLeaves) {
  // A page call first, for a real context of the page to make the second in.
  Native(kCall, {V::String(L"cmd"), V::Function(L"page")});
  // ASSERT, because the lambda below looks up entry 2.
  ASSERT_EQ(PendingIds(), std::vector<int>{2});

  CefRefPtr<FakeV8Value> function = new FakeV8Value();
  std::vector<size_t> sentAtEachReference;
  bool returned = false;
  // The table, the context and the handler are used on the renderer thread, where CEF keeps its V8
  // objects. The locals captured by reference are read again after RunOn has returned.
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    auto sentCalls = [] {
      size_t n = 0;
      for (const MessageRecord& m : ceftest::MessageLog())
        n += m.name == kCall && m.direction == MessageRecord::kToBrowser;
      return n;
    };
    // at() would throw if the entry were missing, where [] would add an empty one to the table
    // under test.
    CefRefPtr<CefV8Context> context = g_requestContexts.at(2).context;
    // The engine enters the context before it calls a handler; the test calls Execute itself and
    // so has to enter, and leave again below.
    context->Enter();
    CefV8ValueList args = {CefV8Value::CreateString(L"cmd"), function};
    // Set after the argument list is built, so that the reference the list took is not among the
    // samples.
    function->on_add_ref = [&] { sentAtEachReference.push_back(sentCalls()); };
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    returned = g_extensionHandler->Execute(kCall, context->GetGlobal(), args, retval, exception);
    // The hook refers to sentCalls, which ends with this lambda; a reference taken later would
    // call into something that has gone.
    function->on_add_ref = nullptr;
    context->Exit();
  }));
  EXPECT_TRUE(returned);
  EXPECT_EQ(LastSent(kCall), (Texts{L"s:cmd", L"i:4"}));
  EXPECT_EQ(PendingIds(), (std::vector<int>{2, 4}));
  // Every reference the handler took to the function, the table's among
  // them, was taken while only the first call had gone out.
  ASSERT_FALSE(sentAtEachReference.empty());
  // The 1 is the first call's own message. An entry stored after sending would have noted a 2.
  for (size_t sent : sentAtEachReference)
    EXPECT_EQ(sent, 1u);

  EXPECT_EQ(Answer({E::String(L"late"), E::Int(4)}), MessageRecord::kHandled);
  EXPECT_EQ(function->executions, 1);
  EXPECT_EQ(function->last_arguments, Texts{L"late"});
  // Only the test's reference is left, so answering has dropped those of the table entry.
  EXPECT_TRUE(function->HasOneRef());
}

// ---------------------------------------------------------------------------
// cef_browser_callback

struct AnswerCase {
  const char* label;
  std::vector<E> before_id;  // elements ahead of the id
  Texts arguments;           // what the page's function receives
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class AnswerArguments : public RenderSide, public ::testing::WithParamInterface<AnswerCase> {};

// The page's call is the first of a new handler, so it waits under id 2. The answer is built from
// the case's elements with that id behind them: TwoStringsInOrder sends "first", "second", 2 and
// the function receives the two strings.
TEST_P(AnswerArguments, ReachThePageFunctionOnce) {
  Native(kCall, {V::String(L"cmd"), V::Function(L"cb"), V::String(L""), V::String(L""),
                 V::String(L"")});
  std::vector<E> elements = GetParam().before_id;
  elements.push_back(E::Int(2));
  EXPECT_EQ(Answer(elements), MessageRecord::kHandled);
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"cb");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Arguments(runs[0]), GetParam().arguments);
  // V8 functions may only run on the thread their context belongs to.
  EXPECT_TRUE(runs[0].on_renderer_thread);
  EXPECT_TRUE(PendingIds().empty());

  // The entry is gone: the same answer again finds nothing.
  EXPECT_EQ(Answer(elements), MessageRecord::kNotHandled);
  // Still the one run from before, so the repeated answer was refused without calling the page.
  EXPECT_EQ(ceftest::Invocations(L"cb").size(), 1u);
}

// An element that is no string is not left out but passed as an empty string, so the position of
// the others holds: 7, null, true, 1.5 and "x" arrive as four empty strings and "x".
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerArguments,
    ::testing::Values(
        AnswerCase{"IdAlone", {}, {}},
        AnswerCase{"TwoStringsInOrder", {E::String(L"first"), E::String(L"second")},
                   {L"first", L"second"}},
        AnswerCase{"NonStringsAsEmptyStrings",
                   {E::Int(7), E::Null(), E::Bool(true), E::Double(1.5), E::String(L"x")},
                   {L"", L"", L"", L"", L"x"}},
        AnswerCase{"WideText", {E::String(L"\u4e2d\u6587"), E::String(L"")},
                   {L"\u4e2d\u6587", L""}}),
    bridgetest::ByLabel());

struct UnansweredCase {
  const char* label;
  const wchar_t* name;
  std::vector<E> elements;
};
void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.label; }

class Unanswered : public RenderSide, public ::testing::WithParamInterface<UnansweredCase> {};

// A message that cannot be matched must neither run the function nor use up the entry. The real
// answer at the end proves that the entry is not merely present but still works.
TEST_P(Unanswered, LeavesTheWaitingCallAlone) {
  Native(kCall, {V::String(L"cmd"), V::Function(L"cb")});
  EXPECT_EQ(Answer(GetParam().elements, GetParam().name), MessageRecord::kNotHandled);
  EXPECT_TRUE(ceftest::Invocations(L"cb").empty());
  // Read between the two answers, so that it shows the effect of the refused one alone.
  EXPECT_EQ(PendingIds(), std::vector<int>{2});
  // The entry still takes its answer.
  EXPECT_EQ(Answer({E::Int(2)}), MessageRecord::kHandled);
  EXPECT_EQ(ceftest::Invocations(L"cb").size(), 1u);
}

// The id must be an integer and the last element: the text "2" and the double 2.0 do not count,
// nor does a 2 with a null behind it. Id 8 is well formed but only 2 was given out. The message's
// name has to match in case too.
INSTANTIATE_TEST_SUITE_P(
    Messages, Unanswered,
    ::testing::Values(
        UnansweredCase{"NoElements", kAnswer, {}},
        // The id reads as 0 then, which is never issued.
        UnansweredCase{"LastIsAString", kAnswer, {E::String(L"a"), E::String(L"2")}},
        UnansweredCase{"LastIsADouble", kAnswer, {E::String(L"a"), E::Double(2.0)}},
        UnansweredCase{"LastIsNull", kAnswer, {E::Int(2), E::Null()}},
        UnansweredCase{"IdNeverIssued", kAnswer, {E::String(L"a"), E::Int(8)}},
        UnansweredCase{"UpperCaseName", L"CEF_BROWSER_CALLBACK", {E::Int(2)}},
        UnansweredCase{"MixedCaseName", L"Cef_Browser_Callback", {E::Int(2)}},
        UnansweredCase{"OtherName", L"js_call_native", {E::Int(2)}}),
    bridgetest::ByLabel());

struct ReceiverCase {
  const char* label;
  bool in_subframe;
  bool with_object;
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.label; }

class AnswerReceiver : public RenderSide, public ::testing::WithParamInterface<ReceiverCase> {};

// The answer must find its way back to where the call was made. The entry keeps the caller's
// context, so a call from a subframe runs there even though its answer arrives through the main
// frame.
TEST_P(AnswerReceiver, IsTheCallsObjectOrItsGlobalInsideTheCallsContext) {
  // Kept as an id, since the frames noted by the run are compared with it below.
  int64 frame = ceftest::MainFrameId(browser_);
  if (GetParam().in_subframe) {
    frame = ceftest::AddSubframe(browser_, L"child", L"https://page.example/child.html");
    ASSERT_NE(frame, 0);
  }
  Native(kCall,
         {V::String(L"cmd"), V::Function(L"cb"),
          GetParam().with_object ? V::Object(L"recv") : V::String(L"a"), V::String(L"b"),
          V::String(L"c")},
         frame);
  // The answer comes in through the main frame, whichever frame called.
  EXPECT_EQ(Answer({E::String(L"x"), E::Int(2)}), MessageRecord::kHandled);
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"cb");
  ASSERT_EQ(runs.size(), 1u);
  const ceftest::Invocation& run = runs[0];
  if (GetParam().with_object) {
    EXPECT_EQ(run.receiver, L"recv");
  } else {
    // Each frame has a global object of its own, so the name alone is not enough; browser and
    // frame show that it is the caller's.
    EXPECT_EQ(run.receiver, L"global");
    EXPECT_EQ(run.receiver_browser, browser_);
    EXPECT_EQ(run.receiver_frame, frame);
  }
  // Checked with and without an object: a receiver replaces the global as `this` but does not
  // change the context that is entered.
  EXPECT_TRUE(run.context_entered);
  EXPECT_EQ(run.entered_browser, browser_);
  EXPECT_EQ(run.entered_frame, frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, AnswerReceiver,
                         ::testing::Values(ReceiverCase{"MainFrameGlobal", false, false},
                                           ReceiverCase{"MainFrameObject", false, true},
                                           ReceiverCase{"SubframeGlobal", true, false},
                                           ReceiverCase{"SubframeObject", true, true}),
    bridgetest::ByLabel());

// CEF reports an exception of a page function as a null result and not as a C++ exception, so the
// handler carries on and returns true. The AnswerFailure cases show the other kind, where it
// returns false.
TEST_F(RenderSide, AThrowingCallBackStillCountsAsAnswered) {
  Native(kCall, {V::String(L"cmd"), V::ThrowingFunction(L"bad")});
  EXPECT_EQ(Answer({E::String(L"x"), E::Int(2)}), MessageRecord::kHandled);
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"bad");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Arguments(runs[0]), Texts{L"x"});
  EXPECT_TRUE(PendingIds().empty());
}

// The two entries belong to different frames, and each navigation may remove only those of the
// frame that navigates: first 4 of the child, then 2 of the main frame.
TEST_F(RenderSide, ANavigationDropsTheWaitingCallsOfTheOldPageOnly) {
  const int64 child = ceftest::AddSubframe(browser_, L"child", L"https://page.example/child.html");
  ASSERT_NE(child, 0);
  Native(kCall, {V::String(L"cmd"), V::Function(L"main_cb")});
  Native(kCall, {V::String(L"cmd"), V::Function(L"child_cb"), V::Object(L"recv")}, child);
  ASSERT_EQ(PendingIds(), (std::vector<int>{2, 4}));

  ASSERT_TRUE(ceftest::Navigate(browser_, child, L"https://page.example/next.html"));
  // Entry 2 stays, as its page is still there.
  EXPECT_EQ(PendingIds(), std::vector<int>{2});
  // The answer for the page that went finds nobody waiting.
  EXPECT_EQ(Answer({E::String(L"x"), E::Int(4)}), MessageRecord::kNotHandled);
  EXPECT_TRUE(ceftest::Invocations(L"child_cb").empty());

  ASSERT_TRUE(ceftest::Navigate(browser_, kMainFrame, L"https://page.example/next.html"));
  EXPECT_TRUE(PendingIds().empty());
  EXPECT_EQ(Answer({E::String(L"x"), E::Int(2)}), MessageRecord::kNotHandled);
  EXPECT_TRUE(ceftest::Invocations(L"main_cb").empty());

  // The new page's calls wait and are answered as before.
  Native(kCall, {V::String(L"cmd"), V::Function(L"new_cb")});
  // The handler outlives the navigation, and so does its count: 2 and 4 are used up although their
  // entries went unanswered, and this call gets 6.
  EXPECT_EQ(Answer({E::String(L"y"), E::Int(6)}), MessageRecord::kHandled);
  ASSERT_TRUE(ceftest::WaitForInvocations(L"new_cb", 1));
  EXPECT_EQ(Arguments(ceftest::Invocations(L"new_cb")[0]), Texts{L"y"});
}

// The table is global, so entries left in it would hold functions, receivers and contexts beyond
// the life of the engine that made them. The entries here come from two frames, one with a
// receiver and one without.
TEST_F(RenderSide, TheEngineStoppingWithTheBrowserOpenDropsItsWaitingCalls) {
  const int64 child = ceftest::AddSubframe(browser_, L"child", L"https://page.example/child.html");
  ASSERT_NE(child, 0);
  Native(kCall, {V::String(L"cmd"), V::Function(L"main_cb"), V::Object(L"recv")});
  Native(kCall, {V::String(L"cmd"), V::Function(L"child_cb")}, child);
  ASSERT_EQ(PendingIds().size(), 2u);
  Receiver::Reset();

  // Called with browser_ still open, so no navigation or closing has emptied the table beforehand.
  cef_main_process_shutdown();
  ASSERT_FALSE(ceftest::IsRunning());
  EXPECT_TRUE(g_requestContexts.empty());
  // The teardown finds nothing alive.
}

struct FailureCase {
  const char* label;
  bool enter_throws;
  // How often the function ran and the context was left. Both depend on how far the handler got
  // before the exception.
  int executions;
  int exits;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class AnswerFailure : public RenderSide, public ::testing::WithParamInterface<FailureCase> {};

// Puts an entry made of the two fakes into the table by hand and has the handler answer it, with
// an exception either from the context or from the function. In both cases the exception must stay
// inside the handler and the entry must go.
TEST_P(AnswerFailure, RemovesTheEntryLeavesTheContextAndReturnsFalse) {
  // One of the two fakes throws in each case: the function when the context can be entered,
  // otherwise the context.
  CefRefPtr<FakeV8Value> function = new FakeV8Value(!GetParam().enter_throws);
  CefRefPtr<FakeV8Context> context = new FakeV8Context(GetParam().enter_throws);
  // Both flags start at the opposite of what is expected, so they cannot pass unless the handler
  // set them right.
  bool result = true;
  bool gone = false;
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    RequestContext waiting;
    // The id is the entry's key as well, as CallLayout checks for real calls. This test makes no
    // page call, so 40 cannot meet an id that was given out.
    waiting.requestId = 40;
    waiting.callbackFunc = function;
    waiting.context = context;
    g_requestContexts[40] = waiting;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kAnswer);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // The size is set first, then the argument at 0 and the id in the last place.
    args->SetSize(2);
    args->SetString(0, L"a");
    args->SetInt(1, 40);
    // Called directly and not through Answer, to see the handler's own return value.
    result = g_extensionHandler->OnBrowserCallback(message);
    // Looked up here, on the thread that changes the table, and carried out in a flag.
    gone = g_requestContexts.count(40) == 0;
  }));
  EXPECT_FALSE(result);
  EXPECT_TRUE(gone);
  EXPECT_EQ(context->enters, 1);
  // Exit pairs with an Enter that succeeded: 1 when the function throws, since the context must
  // still be left, and 0 when Enter itself throws.
  EXPECT_EQ(context->exits, GetParam().exits);
  EXPECT_EQ(function->executions, GetParam().executions);
  // The handler's copies went with the failure.
  EXPECT_TRUE(function->HasOneRef());
  // With one reference left on each fake, the entry, the local copy in the lambda and the
  // handler's own copies have all been released.
  EXPECT_TRUE(context->HasOneRef());
}

// WhileCalling enters, runs the function once and leaves. WhileEntering fails at the first step,
// so the function is not called.
INSTANTIATE_TEST_SUITE_P(Exceptions, AnswerFailure,
                         ::testing::Values(FailureCase{"WhileCalling", false, 1, 1},
                                           FailureCase{"WhileEntering", true, 0, 0}),
    bridgetest::ByLabel());

// ---------------------------------------------------------------------------
// The whole road, with the threads the real program has.

TEST_F(RenderSide, APageCallIsAnsweredFromAHostThreadOfItsOwn) {
  DWORD receiverThread = 0;
  // The hook runs on the receiving thread. Its variable is read after WaitForRecords has seen the
  // record.
  Receiver::SetHook([&](browser_callback_message*) { receiverThread = GetCurrentThreadId(); });
  ExpectPlainReturn(Native(kCall, {V::String(L"get_token"), V::Function(L"done"),
                                   V::String(L"{\"scope\":1}"), V::String(L""), V::String(L"")}));
  // The record arrives on another thread, so it has to be waited for before record 0 is read.
  ASSERT_TRUE(Receiver::WaitForRecords(1));
  const bridgetest::RecordSnapshot got = Receiver::At(0);
  EXPECT_TRUE(got.on_ui_thread);
  EXPECT_EQ(receiverThread, bridgetest::EngineThreadId(TID_UI));
  EXPECT_EQ(got.method, kCall);
  // The id of the function travels in this field, and its place in argv stays as an empty string,
  // so the page's third argument is still at index 2.
  EXPECT_EQ(got.callback_id, 2);
  EXPECT_EQ(got.argv, (Texts{L"get_token", L"", L"{\"scope\":1}", L"", L""}));
  // Receiving the call does not answer it; the function waits until the host responds.
  EXPECT_TRUE(ceftest::Invocations(L"done").empty());

  // The host keeps the record and answers later, from a thread of its own.
  browser_callback_message* record = Receiver::Take(0);
  std::thread host([record] {
    const wchar_t* results[] = {L"ok", L"token-1"};
    record->respond(record, 2, results);
    // The last use of the record: the host gives up the one it took, and must not touch it
    // afterwards.
    record->release(record);
  });
  host.join();

  // The end of the host thread means only that respond has returned. The function runs on the
  // renderer thread, perhaps later, so it is waited for.
  ASSERT_TRUE(ceftest::WaitForInvocations(L"done", 1));
  const std::vector<ceftest::Invocation> runs = ceftest::Invocations(L"done");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Arguments(runs[0]), (Texts{L"ok", L"token-1"}));
  EXPECT_TRUE(runs[0].on_renderer_thread);
  EXPECT_EQ(runs[0].receiver, L"global");
  EXPECT_EQ(runs[0].entered_browser, browser_);
  EXPECT_TRUE(PendingIds().empty());
  // The teardown closes the browser, stops the engine and finds nothing alive.
}

}  // namespace
