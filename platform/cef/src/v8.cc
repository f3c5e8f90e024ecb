// The render side's script values and contexts. There is no script engine:
// values, objects and functions exist as V8 would hand them to native code,
// and the test control plays the page's part. Every call must be made on
// the renderer thread, as in CEF.
#include "engine.h"
#include "include/base/cef_logging.h"
#include "include/cef_v8.h"

namespace cefimpl {

namespace {

// Shared by a context and the objects made in it, so that they turn invalid
// together when the page goes away.
struct ContextState {
  // Invalidate clears this and nothing sets it again. Holders share the state by pointer, so a
  // value kept after its context is gone can still find out that it is dead.
  bool valid = true;
  int browser_id = 0;
  int64 frame_id = 0;
};

class V8ValueImpl;

// Entered contexts of this thread, innermost last. The entries are counted references, so a
// context stays alive while it is entered.
thread_local std::vector<CefRefPtr<V8ContextImpl>>* g_context_stack = nullptr;

std::vector<CefRefPtr<V8ContextImpl>>& Stack() {
  if (!g_context_stack)
    g_context_stack = new std::vector<CefRefPtr<V8ContextImpl>>();
  return *g_context_stack;
}

bool OnRenderer() { return CefCurrentlyOn(TID_RENDERER); }

class V8ExceptionImpl : public CefV8Exception {
 public:
  explicit V8ExceptionImpl(const CefString& message)
      : message_(message.ToWString()) {}
  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return CefString(); }
  CefString GetScriptResourceName() override { return CefString(); }
  int GetLineNumber() override { return 0; }
  int GetStartPosition() override { return 0; }
  int GetEndPosition() override { return 0; }
  int GetStartColumn() override { return 0; }
  int GetEndColumn() override { return 0; }

 private:
  std::wstring message_;
  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

}  // namespace

// A context owns its global object and shares its ContextState with the values made while it is
// current. The values point to the state and not to the context, so holding the global object here
// makes no reference cycle.
class V8ContextImpl : public CefV8Context {
 public:
  V8ContextImpl(const std::shared_ptr<BrowserCore>& core, int64 frame_id);

  std::shared_ptr<ContextState> state() const { return state_; }
  CefRefPtr<CefV8Value> global();
  void Invalidate();

  CefRefPtr<CefTaskRunner> GetTaskRunner() override {
    return CefTaskRunner::GetForThread(TID_RENDERER);
  }
  // Also false off the renderer thread, even for a live context, so the getters below that test it
  // return null there.
  bool IsValid() override { return OnRenderer() && state_->valid; }
  CefRefPtr<CefBrowser> GetBrowser() override {
    if (!IsValid() || !core_)
      return nullptr;
    return RenderSide(core_);
  }
  CefRefPtr<CefFrame> GetFrame() override {
    if (!IsValid() || !core_)
      return nullptr;
    return FrameSide(core_, state_->frame_id, true);
  }
  CefRefPtr<CefV8Value> GetGlobal() override {
    return IsValid() ? global() : nullptr;
  }
  bool Enter() override {
    if (!IsValid())
      return false;
    // The same context may be entered more than once; every Enter adds its own entry and needs its
    // own Exit.
    Stack().push_back(this);
    return true;
  }
  // Removes the innermost entry of this context, even when another context lies above it: with A,
  // B, A on the stack, A's Exit leaves A, B. Validity is not required, so a context can be left
  // after it was invalidated. False means it was not on the stack.
  bool Exit() override {
    if (!OnRenderer())
      return false;
    auto& stack = Stack();
    for (size_t k = stack.size(); k > 0; --k) {
      if (stack[k - 1].get() == this) {
        stack.erase(stack.begin() + (k - 1));
        return true;
      }
    }
    return false;
  }
  bool IsSame(CefRefPtr<CefV8Context> that) override {
    V8ContextImpl* other = static_cast<V8ContextImpl*>(that.get());
    // Compares the shared state, which is created once per context, and not the wrapper pointers.
    return other && other->state_ == state_;
  }
  bool Eval(const CefString& code, const CefString& script_url, int start_line,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override {
    // No script engine here.
    exception = new V8ExceptionImpl("script evaluation is not available");
    return false;
  }

 private:
  std::shared_ptr<ContextState> state_;
  std::shared_ptr<BrowserCore> core_;
  CefRefPtr<CefV8Value> global_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

namespace {

// One class serves all kinds of value. kind_ is fixed at construction and decides which of the
// payload fields below has meaning; the others keep their defaults. Objects carry the state of
// their context, while primitives have none.
class V8ValueImpl : public CefV8Value {
 public:
  enum Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kDate,
    kString,
    kObject,
    kArray,
    kArrayBuffer,
    kFunction,
  };

  explicit V8ValueImpl(Kind kind) : kind_(kind), live_("CefV8Value") {}

  Kind kind() const { return kind_; }
  std::shared_ptr<ContextState> context_state() const { return ctx_; }
  const std::wstring& tag() const { return tag_; }
  bool is_global() const { return is_global_; }
  void set_tag(const std::wstring& tag) { tag_ = tag; }
  void set_global(bool g) { is_global_ = g; }
  void set_context(std::shared_ptr<ContextState> ctx) { ctx_ = ctx; }
  // Breaks reference cycles, such as a global object whose property refers back to it, which
  // counting alone would not free.
  void DropChildren() {
    props_.clear();
    elems_.clear();
    user_data_ = nullptr;
  }

  // Set up by the Create functions.
  bool b_ = false;
  int32 i_ = 0;
  uint32 u_ = 0;
  double d_ = 0;
  CefTime date_;
  std::wstring s_;
  std::wstring fn_name_;
  CefRefPtr<CefV8Handler> handler_;
  void* ab_buffer_ = nullptr;
  size_t ab_length_ = 0;
  CefRefPtr<CefV8ArrayBufferReleaseCallback> ab_release_;

  // A value without a context, such as a number or a string, stays valid on the renderer thread
  // after the page goes away; an object turns invalid with its context.
  bool IsValid() override { return OnRenderer() && (!ctx_ || ctx_->valid); }
  bool IsUndefined() override { return kind_ == kUndefined; }
  bool IsNull() override { return kind_ == kNull; }
  bool IsBool() override { return kind_ == kBool; }
  bool IsInt() override {
    // An unsigned value counts as an int too when it fits in 31 bits: 5 does, 0x80000000 does not.
    return kind_ == kInt || (kind_ == kUInt && u_ <= 0x7FFFFFFFu);
  }
  bool IsUInt() override {
    // The mirror case: an int counts as unsigned unless it is negative.
    return kind_ == kUInt || (kind_ == kInt && i_ >= 0);
  }
  bool IsDouble() override {
    // Any number can be read as a double, so code that tells the number kinds apart should test
    // IsInt or IsUInt before this.
    return kind_ == kDouble || kind_ == kInt || kind_ == kUInt;
  }
  bool IsDate() override { return kind_ == kDate; }
  bool IsString() override { return kind_ == kString; }
  // Arrays and functions are objects too, as in V8; null is not.
  bool IsObject() override {
    return kind_ == kObject || kind_ == kArray || kind_ == kArrayBuffer ||
           kind_ == kFunction || kind_ == kDate;
  }
  bool IsArray() override { return kind_ == kArray; }
  bool IsArrayBuffer() override { return kind_ == kArrayBuffer; }
  bool IsFunction() override { return kind_ == kFunction; }
  // Objects are the same when they are one wrapper. Primitives are compared by kind first and then
  // by content, so int 1 and unsigned 1 differ although both pass IsInt.
  bool IsSame(CefRefPtr<CefV8Value> that) override {
    V8ValueImpl* other = static_cast<V8ValueImpl*>(that.get());
    if (!other)
      return false;
    if (other == this)
      return true;
    if (IsObject() || other->IsObject())
      return false;
    if (kind_ != other->kind_)
      return false;
    switch (kind_) {
      case kUndefined:
      case kNull:
        return true;
      case kBool:
        return b_ == other->b_;
      case kInt:
        return i_ == other->i_;
      case kUInt:
        return u_ == other->u_;
      case kDouble:
        return d_ == other->d_;
      case kString:
        return s_ == other->s_;
      default:
        return false;
    }
  }

  bool GetBoolValue() override { return kind_ == kBool ? b_ : false; }
  // Converts between number kinds and gives 0 for the rest, booleans included. Unsigned 4294967295
  // comes back as -1, and double 2.9 is cut to 2.
  int32 GetIntValue() override {
    switch (kind_) {
      case kInt:
        return i_;
      case kUInt:
        return static_cast<int32>(u_);
      case kDouble:
        return static_cast<int32>(d_);
      default:
        return 0;
    }
  }
  uint32 GetUIntValue() override {
    switch (kind_) {
      case kInt:
        return static_cast<uint32>(i_);
      case kUInt:
        return u_;
      case kDouble:
        return static_cast<uint32>(d_);
      default:
        return 0;
    }
  }
  double GetDoubleValue() override {
    switch (kind_) {
      case kInt:
        return i_;
      case kUInt:
        return u_;
      case kDouble:
        return d_;
      default:
        return 0;
    }
  }
  CefTime GetDateValue() override { return date_; }
  CefString GetStringValue() override {
    if (kind_ != kString || s_.empty())
      return CefString();
    // The length is passed along so that embedded null characters survive, and the last argument
    // asks for a copy, so the result does not depend on this value's lifetime.
    return CefString(s_.data(), s_.size(), true);
  }

  bool IsUserCreated() override { return true; }
  bool HasException() override { return exception_.get() != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override {
    exception_ = nullptr;
    return true;
  }
  bool WillRethrowExceptions() override { return rethrow_; }
  bool SetRethrowExceptions(bool rethrow) override {
    rethrow_ = rethrow;
    return true;
  }

  bool HasValue(const CefString& key) override {
    return IsObject() && props_.count(key.ToWString()) != 0;
  }
  // A null slot is a hole in the array: it counts towards the length but has no value.
  bool HasValue(int index) override {
    return kind_ == kArray && index >= 0 &&
           static_cast<size_t>(index) < elems_.size() && elems_[index];
  }
  bool DeleteValue(const CefString& key) override {
    return IsObject() && props_.erase(key.ToWString()) != 0;
  }
  bool DeleteValue(int index) override {
    if (!HasValue(index))
      return false;
    // Leaves a hole instead of closing the gap, so later elements keep their indices and the
    // length stays the same.
    elems_[index] = nullptr;
    return true;
  }
  // A missing key gives an undefined value, as reading a property does in script. Null means that
  // this value is not an object.
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    if (!IsObject())
      return nullptr;
    auto it = props_.find(key.ToWString());
    if (it == props_.end())
      return CreateUndefinedValue();
    return it->second;
  }
  CefRefPtr<CefV8Value> GetValue(int index) override {
    if (kind_ != kArray || index < 0)
      return nullptr;
    // Past the end and in a hole the answer is undefined; a negative index or a value that is not
    // an array gives null.
    if (static_cast<size_t>(index) >= elems_.size() || !elems_[index])
      return CreateUndefinedValue();
    return elems_[index];
  }
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override {
    if (!IsObject() || !value)
      return false;
    props_[key.ToWString()] = value;
    return true;
  }
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override {
    if (kind_ != kArray || index < 0 || !value)
      return false;
    // Writing past the end grows the array with holes. With length 2, setting index 5 makes the
    // length 6, and slots 2 to 4 read as undefined while HasValue is false for them.
    if (static_cast<size_t>(index) >= elems_.size())
      elems_.resize(index + 1);
    elems_[index] = value;
    return true;
  }
  bool SetValue(const CefString& key, AccessControl settings,
                PropertyAttribute attribute) override {
    // Accessor properties need an accessor; none is kept here.
    return false;
  }
  bool GetKeys(std::vector<CefString>& keys) override {
    if (!IsObject())
      return false;
    // Appends to whatever the caller's vector already holds. The map gives the names in sorted
    // order, not in order of insertion, and array elements are not listed.
    for (const auto& kv : props_)
      keys.push_back(kv.first);
    return true;
  }
  bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) override {
    if (!IsObject())
      return false;
    user_data_ = user_data;
    return true;
  }
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return user_data_; }
  int GetExternallyAllocatedMemory() override { return external_memory_; }
  // Keeps a running total and returns it; a negative change lowers it.
  int AdjustExternallyAllocatedMemory(int change_in_bytes) override {
    external_memory_ += change_in_bytes;
    return external_memory_;
  }
  int GetArrayLength() override {
    return kind_ == kArray ? static_cast<int>(elems_.size()) : 0;
  }
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback()
      override {
    return ab_release_;
  }
  bool NeuterArrayBuffer() override {
    if (kind_ != kArrayBuffer)
      return false;
    // Forgets the pointer and the length. The memory itself is not touched.
    ab_buffer_ = nullptr;
    ab_length_ = 0;
    return true;
  }
  CefString GetFunctionName() override {
    return kind_ == kFunction ? CefString(fn_name_) : CefString();
  }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }

  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override {
    return ExecuteFunctionWithContext(nullptr, object, arguments);
  }

  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context,
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override;

 private:
  // Unlike CefV8Value::CreateUndefined, this makes no thread check, so it does not return null and
  // a missing property cannot be mistaken for a failed call.
  static CefRefPtr<CefV8Value> CreateUndefinedValue() {
    return new V8ValueImpl(kUndefined);
  }

  Kind kind_;
  std::shared_ptr<ContextState> ctx_;
  std::wstring tag_;
  bool is_global_ = false;
  std::map<std::wstring, CefRefPtr<CefV8Value>> props_;
  std::vector<CefRefPtr<CefV8Value>> elems_;
  CefRefPtr<CefBaseRefCounted> user_data_;
  CefRefPtr<CefV8Exception> exception_;
  bool rethrow_ = false;
  int external_memory_ = 0;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

// The innermost entered context, or null off the renderer thread or when none is entered. The
// pointer is borrowed from the stack, so take a reference before doing anything that may pop the
// entry.
V8ContextImpl* CurrentContextImpl() {
  if (!OnRenderer())
    return nullptr;
  auto& stack = Stack();
  return stack.empty() ? nullptr : stack.back().get();
}

// Null means the call was refused or the handler reported an exception, which is then kept for
// GetException. A call that succeeds without a result returns an undefined value instead, so
// callers can tell the cases apart.
CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Value> object,
    const CefV8ValueList& arguments) {
  if (!IsValid() || kind_ != kFunction)
    return nullptr;
  // Without an explicit context the current one is used; it is already on top of the stack, so it
  // is not pushed again below.
  V8ContextImpl* ctx = context ? static_cast<V8ContextImpl*>(context.get())
                               : CurrentContextImpl();
  if (!ctx) {
    LOG(ERROR) << "ExecuteFunction: not in a V8 context";
    return nullptr;
  }
  if (!ctx->IsValid())
    return nullptr;
  if (object && !object->IsObject()) {
    LOG(ERROR) << "ExecuteFunction: target is not an object";
    return nullptr;
  }
  // One null or invalid argument refuses the whole call before the handler sees it.
  for (const auto& arg : arguments) {
    if (!arg || !arg->IsValid())
      return nullptr;
  }
  // A null receiver is the global object of the context the call runs in.
  CefRefPtr<CefV8Value> receiver = object ? object : ctx->GetGlobal();
  // Cleared only after the checks above, so a refused call leaves the exception of an earlier call
  // in place.
  exception_ = nullptr;

  CefRefPtr<CefV8Value> retval;
  CefString exception;
  bool entered = false;
  if (context) {
    // Makes the given context current, so that objects the handler creates belong to it.
    Stack().push_back(ctx);
    entered = true;
  }
  // Stays false unless the handler returns true, and in that case the caller gets undefined.
  bool handled = false;
  if (handler_) {
    CallLibrary("CefV8Handler::Execute", [&] {
      handled = handler_->Execute(fn_name_, receiver, arguments, retval,
                                  exception);
    });
  }
  // If the handler caused this context to be released, its entries are already gone and Exit
  // merely returns false. The context parameter still holds a reference, so ctx is usable here.
  if (entered)
    ctx->Exit();

  // Exception text counts only together with a true return; a handler that returns false while
  // setting it still yields undefined.
  if (handled && !exception.empty()) {
    exception_ = new V8ExceptionImpl(exception);
    return nullptr;
  }
  if (handled && retval)
    return retval;
  return CreateUndefinedValue();
}

// An unchecked cast that relies on the value being a V8ValueImpl. Null passes through. The result
// is borrowed, so the caller must keep its own reference while using it.
V8ValueImpl* Impl(CefRefPtr<CefV8Value> v) {
  return static_cast<V8ValueImpl*>(v.get());
}

// The check for primitives, which need the renderer thread but no entered context.
bool RequireIsolate() {
  if (OnRenderer())
    return true;
  LOG(ERROR) << "V8 value created off the renderer thread";
  return false;
}

// Objects and functions belong to the context they are made in.
std::shared_ptr<ContextState> RequireContext() {
  if (!RequireIsolate())
    return nullptr;
  V8ContextImpl* ctx = CurrentContextImpl();
  if (!ctx) {
    LOG(ERROR) << "not currently in a V8 context";
    return nullptr;
  }
  return ctx->state();
}

// Copies a value into a plain record that can be read on other threads after the V8 value is gone.
// A null value gives a default record.
ceftest::ValueDesc Describe(CefRefPtr<CefV8Value> value) {
  ceftest::ValueDesc d;
  V8ValueImpl* v = Impl(value);
  if (!v)
    return d;
  switch (v->kind()) {
    case V8ValueImpl::kUndefined:
      d.kind = ceftest::TestValue::kUndefined;
      break;
    case V8ValueImpl::kNull:
      d.kind = ceftest::TestValue::kNull;
      break;
    case V8ValueImpl::kBool:
      d.kind = ceftest::TestValue::kBool;
      break;
    case V8ValueImpl::kInt:
      d.kind = ceftest::TestValue::kInt;
      break;
    case V8ValueImpl::kUInt:
      d.kind = ceftest::TestValue::kUInt;
      break;
    case V8ValueImpl::kDouble:
      d.kind = ceftest::TestValue::kDouble;
      break;
    case V8ValueImpl::kString:
      d.kind = ceftest::TestValue::kString;
      break;
    case V8ValueImpl::kFunction:
      d.kind = ceftest::TestValue::kFunction;
      break;
    // Dates, arrays and array buffers are all reported as plain objects.
    default:
      d.kind = ceftest::TestValue::kObject;
      break;
  }
  d.str = v->kind() == V8ValueImpl::kString ? v->s_ : std::wstring();
  d.tag = v->is_global() ? std::wstring(L"global") : v->tag();
  d.b = v->b_;
  // The record has one int field for both kinds, so unsigned 4294967295 is reported as -1.
  d.i = v->kind() == V8ValueImpl::kUInt ? static_cast<int>(v->u_) : v->i_;
  d.d = v->GetDoubleValue();
  return d;
}

// Stands for a page function given to native code: records each call.
class RecorderHandler : public CefV8Handler {
 public:
  RecorderHandler(const std::wstring& tag, bool throws)
      : tag_(tag), throws_(throws) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    ceftest::Invocation inv;
    V8ValueImpl* receiver = Impl(object);
    // A global receiver also records its browser and frame, which shows whose global object a call
    // with a null receiver was given.
    if (receiver && receiver->is_global()) {
      inv.receiver = L"global";
      if (receiver->context_state()) {
        inv.receiver_browser = receiver->context_state()->browser_id;
        inv.receiver_frame = receiver->context_state()->frame_id;
      }
    } else if (receiver) {
      inv.receiver = receiver->tag();
    }
    for (const auto& arg : arguments)
      inv.args.push_back(Describe(arg));
    inv.on_renderer_thread = OnRenderer();
    // Recorded apart from the receiver, because the entered context and the context that owns the
    // receiver can differ.
    V8ContextImpl* ctx = CurrentContextImpl();
    if (ctx) {
      inv.context_entered = true;
      inv.entered_browser = ctx->state()->browser_id;
      inv.entered_frame = ctx->state()->frame_id;
    }
    {
      // The record is complete before the lock is taken, so no value is inspected while E().mu is
      // held. The notify wakes WaitForInvocations, which waits on the same condition variable.
      std::lock_guard<std::mutex> lock(E().mu);
      E().invocations[tag_].push_back(inv);
      E().cv.notify_all();
    }
    // The call is already recorded here, so throwing calls are counted too. The return value stays
    // true, since ExecuteFunctionWithContext ignores exception text from a handler that returns
    // false.
    if (throws_)
      exception = L"Error: " + tag_;
    return true;
  }

 private:
  std::wstring tag_;
  bool throws_;
  IMPLEMENT_REFCOUNTING(RecorderHandler);
};

// Objects and functions need an entered context and come back null without one; the primitive
// kinds need just the renderer thread.
CefRefPtr<CefV8Value> MakeTestValue(const ceftest::TestValue& t) {
  switch (t.kind) {
    case ceftest::TestValue::kUndefined:
      return CefV8Value::CreateUndefined();
    case ceftest::TestValue::kNull:
      return CefV8Value::CreateNull();
    case ceftest::TestValue::kBool:
      return CefV8Value::CreateBool(t.b);
    case ceftest::TestValue::kInt:
      return CefV8Value::CreateInt(t.i);
    case ceftest::TestValue::kUInt:
      return CefV8Value::CreateUInt(static_cast<uint32>(t.i));
    case ceftest::TestValue::kDouble:
      return CefV8Value::CreateDouble(t.d);
    case ceftest::TestValue::kString:
      return CefV8Value::CreateString(CefString(t.s.data(), t.s.size(), true));
    case ceftest::TestValue::kObject: {
      CefRefPtr<CefV8Value> v = CefV8Value::CreateObject(nullptr, nullptr);
      if (v)
        Impl(v)->set_tag(t.tag);
      return v;
    }
    case ceftest::TestValue::kFunction:
    case ceftest::TestValue::kThrowingFunction: {
      // The tag serves as the function name, as the key under which its calls are recorded and,
      // through set_tag, as its label when it is described as an argument.
      CefRefPtr<CefV8Value> v = CefV8Value::CreateFunction(
          t.tag, new RecorderHandler(
                     t.tag, t.kind == ceftest::TestValue::kThrowingFunction));
      if (v)
        Impl(v)->set_tag(t.tag);
      return v;
    }
  }
  return CefV8Value::CreateUndefined();
}

}  // namespace

V8ContextImpl::V8ContextImpl(const std::shared_ptr<BrowserCore>& core,
                             int64 frame_id)
    : state_(std::make_shared<ContextState>()),
      core_(core),
      live_("CefV8Context") {
  state_->browser_id = core ? core->id : 0;
  state_->frame_id = frame_id;
  // Built directly and not with CreateObject, which needs a context that is already entered.
  V8ValueImpl* g = new V8ValueImpl(V8ValueImpl::kObject);
  g->set_context(state_);
  g->set_global(true);
  global_ = g;
}

CefRefPtr<CefV8Value> V8ContextImpl::global() { return global_; }

// The flag goes first, so handles that are still held report invalid before anything is torn down.
// Dropping the browser core then makes GetBrowser and GetFrame return null.
void V8ContextImpl::Invalidate() {
  state_->valid = false;
  if (global_)
    Impl(global_)->DropChildren();
  global_ = nullptr;
  core_.reset();
}

void CreateContextOnRenderer(const std::shared_ptr<BrowserCore>& core,
                             const std::shared_ptr<FrameCore>& frame) {
  CefRefPtr<V8ContextImpl> ctx = new V8ContextImpl(core, frame->id);
  // Stored before the handler is told, so the frame already has its context during
  // OnContextCreated.
  frame->context = ctx.get();
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  if (handler) {
    handler->OnContextCreated(RenderSide(core),
                              FrameSide(core, frame->id, true), ctx.get());
  }
}

void ReleaseContextOnRenderer(const std::shared_ptr<BrowserCore>& core,
                              const std::shared_ptr<FrameCore>& frame) {
  // This reference keeps the context alive through the steps below, which drop the frame's and the
  // stack's.
  CefRefPtr<V8ContextImpl> ctx =
      static_cast<V8ContextImpl*>(frame->context.get());
  // A second release of the same frame ends here, because the first one cleared the pointer.
  if (!ctx)
    return;
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  if (handler) {
    // Called while the context is still valid, so the handler can use its values one last time.
    handler->OnContextReleased(RenderSide(core),
                               FrameSide(core, frame->id, true), ctx.get());
  }
  frame->context = nullptr;
  auto& stack = Stack();
  // Removes all entries, not just the innermost, since a dead context must not become current
  // again. Going from the top down keeps an erase from shifting entries that are still to be
  // checked.
  for (size_t k = stack.size(); k > 0; --k) {
    if (stack[k - 1].get() == ctx.get())
      stack.erase(stack.begin() + (k - 1));
  }
  ctx->Invalidate();
}

// The stack is thread-local, so this clears the entries of the calling thread and has to run on
// the renderer thread to have effect there.
void ReleaseAllV8State() {
  if (g_context_stack)
    g_context_stack->clear();
}

}  // namespace cefimpl

using namespace cefimpl;

bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  if (!CefCurrentlyOn(TID_RENDERER)) {
    LOG(ERROR) << "CefRegisterExtension off the renderer thread";
    return false;
  }
  RecordExtension(extension_name, javascript_code, handler);
  return true;
}

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  return CurrentContextImpl();
}

// The outermost entry, where GetCurrentContext gives the innermost: with A entered and then B,
// this returns A and the current context is B.
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  if (!OnRenderer())
    return nullptr;
  auto& stack = Stack();
  return stack.empty() ? nullptr : stack.front().get();
}

bool CefV8Context::InContext() { return CurrentContextImpl() != nullptr; }

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  if (!RequireIsolate())
    return nullptr;
  return new V8ValueImpl(V8ValueImpl::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  if (!RequireIsolate())
    return nullptr;
  return new V8ValueImpl(V8ValueImpl::kNull);
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  if (!RequireIsolate())
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kBool);
  v->b_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  if (!RequireIsolate())
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kInt);
  v->i_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  if (!RequireIsolate())
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kUInt);
  v->u_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  if (!RequireIsolate())
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kDouble);
  v->d_ = value;
  return v;
}

// A date counts as an object here, so unlike the other simple values it needs an entered context
// and turns invalid with it.
CefRefPtr<CefV8Value> CefV8Value::CreateDate(const CefTime& date) {
  std::shared_ptr<ContextState> ctx = RequireContext();
  if (!ctx)
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kDate);
  v->date_ = date;
  v->set_context(ctx);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  if (!RequireIsolate())
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kString);
  // Copied by length, so embedded null characters are kept. An empty value leaves the default
  // string and its pointer is not read.
  if (value.length() > 0)
    v->s_.assign(value.c_str(), value.length());
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor,
    CefRefPtr<CefV8Interceptor> interceptor) {
  std::shared_ptr<ContextState> ctx = RequireContext();
  if (!ctx)
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kObject);
  v->set_context(ctx);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  std::shared_ptr<ContextState> ctx = RequireContext();
  if (!ctx)
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kArray);
  v->set_context(ctx);
  // The slots get real undefined values and are not holes, so HasValue is true for them. A
  // negative length gives an empty array.
  for (int k = 0; k < length; ++k)
    v->SetValue(k, new V8ValueImpl(V8ValueImpl::kUndefined));
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer,
    size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  std::shared_ptr<ContextState> ctx = RequireContext();
  if (!ctx)
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kArrayBuffer);
  v->set_context(ctx);
  // The bytes are not copied; the value keeps the caller's pointer.
  v->ab_buffer_ = buffer;
  v->ab_length_ = length;
  v->ab_release_ = release_callback;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(
    const CefString& name,
    CefRefPtr<CefV8Handler> handler) {
  std::shared_ptr<ContextState> ctx = RequireContext();
  // A function without a handler is refused here. That null comes without a log line, while a
  // missing context is logged.
  if (!ctx || !handler)
    return nullptr;
  V8ValueImpl* v = new V8ValueImpl(V8ValueImpl::kFunction);
  v->set_context(ctx);
  v->fn_name_ = name.ToWString();
  v->handler_ = handler;
  return v;
}

CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  return nullptr;
}

// ---- test control: native calls and page functions -------------------------
namespace ceftest {

// Runs a registered native handler on the renderer thread as if the page had called it. If the
// browser, frame, context or handler is missing, the default result comes back with ran not set by
// this call.
NativeCallResult CallNative(int browser_id, int64 frame_id,
                            const std::wstring& name,
                            const std::vector<TestValue>& args,
                            DWORD timeout_ms) {
  // Shared with the task, which may still run after the wait has timed out and this function has
  // returned.
  std::shared_ptr<NativeCallResult> result =
      std::make_shared<NativeCallResult>();
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return *result;
  std::shared_ptr<FrameCore> frame = FindFrame(core, frame_id);
  if (!frame)
    return *result;
  RunAndWait(
      TID_RENDERER,
      [=]() {
        CefRefPtr<V8ContextImpl> ctx =
            static_cast<V8ContextImpl*>(frame->context.get());
        // Checked inside the task, because the context may have been released while the task was
        // queued.
        if (!ctx || !ctx->IsValid())
          return;
        CefRefPtr<CefV8Handler> handler;
        {
          std::lock_guard<std::mutex> lock(E().mu);
          // Searches from the newest registration back, so the latest extension that has a handler
          // wins and those without one are skipped.
          for (auto it = E().extensions.rbegin(); it != E().extensions.rend();
               ++it) {
            if (it->handler) {
              handler = it->handler;
              break;
            }
          }
        }
        // The lock is already released at this point. The handler may call a recorder function,
        // which locks E().mu itself and would deadlock if it were still held.
        if (!handler)
          return;
        // Must come before the arguments are made, since objects and functions take their context
        // from the stack.
        ctx->Enter();
        CefV8ValueList values;
        for (const TestValue& t : args)
          values.push_back(MakeTestValue(t));
        CefRefPtr<CefV8Value> retval;
        CefString exception;
        result->ran = true;
        result->returned =
            handler->Execute(name, ctx->GetGlobal(), values, retval, exception);
        result->retval_set = retval.get() != nullptr;
        if (retval)
          result->retval = Describe(retval);
        result->exception_set = !exception.empty();
        result->exception = exception.ToWString();
        ctx->Exit();
      },
      timeout_ms);
  return *result;
}

std::vector<Invocation> Invocations(const std::wstring& tag) {
  std::lock_guard<std::mutex> lock(E().mu);
  auto it = E().invocations.find(tag);
  return it == E().invocations.end() ? std::vector<Invocation>() : it->second;
}

// The count is the total recorded for the tag, not the number of new calls: after two calls,
// waiting for one more takes a count of 3. It blocks its thread, so calling it on the renderer
// thread would hold up the calls it waits for.
bool WaitForInvocations(const std::wstring& tag, size_t count,
                        DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(E().mu);
  return E().cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    auto it = E().invocations.find(tag);
    return it != E().invocations.end() && it->second.size() >= count;
  });
}

}  // namespace ceftest
