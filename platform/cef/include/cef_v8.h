// The render process's script engine: contexts, values and handlers.
#ifndef CEF_INCLUDE_CEF_V8_H_
#define CEF_INCLUDE_CEF_V8_H_
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_task.h"

// Declared ahead because the context's signatures name some of these types before their
// definitions, and the value and stack classes refer to each other's neighbours further down.
class CefV8Exception;
class CefV8Handler;
class CefV8StackFrame;
class CefV8Value;

// Registers a script extension; render process, from OnWebKitInitialized.
CEF_EXPORT bool CefRegisterExtension(const CefString& extension_name,
                                     const CefString& javascript_code,
                                     CefRefPtr<CefV8Handler> handler);

// A script environment with its own global object. Contexts and the values made in them belong to
// the thread they were created on and must be used there.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The context of the running script (the innermost entered one).
  CEF_EXPORT static CefRefPtr<CefV8Context> GetCurrentContext();
  // The context of the outermost script on the stack.
  CEF_EXPORT static CefRefPtr<CefV8Context> GetEnteredContext();
  CEF_EXPORT static bool InContext();

  // Work that starts on another thread can post a CefTask here to get back to the thread where
  // this context may be used.
  virtual CefRefPtr<CefTaskRunner> GetTaskRunner() = 0;
  // False once the context has been released.
  virtual bool IsValid() = 0;
  // Null for a web worker's context, which has no browser or frame, so check before use.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  // Needed before creating objects, arrays or functions outside a script callback, since those
  // need an entered context. Pair each successful Enter with one Exit on the same thread, on early
  // returns too, or the context stays entered for whatever runs next.
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  // True means |retval| holds the script's result; false means it threw and |exception| has the
  // details. Read only the one that matches.
  virtual bool Eval(const CefString& code,
                    const CefString& script_url,
                    int start_line,
                    CefRefPtr<CefV8Value>& retval,
                    CefRefPtr<CefV8Exception>& exception) = 0;
};

typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

// Native implementation of script functions.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // One handler can serve several functions by switching on |name|. Return true when the call was
  // handled; filling |exception| makes the script see a throw instead of |retval|.
  virtual bool Execute(const CefString& name,
                       CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// Backs individual properties of an object made with CreateObject. It is consulted only for keys
// registered through the SetValue overload that takes an AccessControl.
class CefV8Accessor : public virtual CefBaseRefCounted {
 public:
  virtual bool Get(const CefString& name,
                   const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval,
                   CefString& exception) = 0;
  virtual bool Set(const CefString& name,
                   const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value,
                   CefString& exception) = 0;
};

// Sees property access on its object in general, without registering keys, unlike an accessor.
// Named and indexed access arrive through separate overloads, so obj.a and obj[0] take different
// paths. A Get that leaves both |retval| and |exception| unset lets the ordinary lookup go on.
class CefV8Interceptor : public virtual CefBaseRefCounted {
 public:
  virtual bool Get(const CefString& name,
                   const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval,
                   CefString& exception) = 0;
  virtual bool Get(int index,
                   const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval,
                   CefString& exception) = 0;
  virtual bool Set(const CefString& name,
                   const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value,
                   CefString& exception) = 0;
  virtual bool Set(int index,
                   const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value,
                   CefString& exception) = 0;
};

class CefV8Exception : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetMessage() = 0;
  virtual CefString GetSourceLine() = 0;
  virtual CefString GetScriptResourceName() = 0;
  virtual int GetLineNumber() = 0;
  // Positions count characters from the start of the script, while the columns below count within
  // the reported line.
  virtual int GetStartPosition() = 0;
  virtual int GetEndPosition() = 0;
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

class CefV8ArrayBufferReleaseCallback : public virtual CefBaseRefCounted {
 public:
  // The point at which the memory handed to CreateArrayBuffer may be freed, in whatever way
  // matches its allocation.
  virtual void ReleaseBuffer(void* buffer) = 0;
};

class CefV8Value : public virtual CefBaseRefCounted {
 public:
  typedef cef_v8_accesscontrol_t AccessControl;
  typedef cef_v8_propertyattribute_t PropertyAttribute;

  CEF_EXPORT static CefRefPtr<CefV8Value> CreateUndefined();
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateNull();
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateBool(bool value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateInt(int32 value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateUInt(uint32 value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateDouble(double value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateDate(const CefTime& date);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateObject(
      CefRefPtr<CefV8Accessor> accessor,
      CefRefPtr<CefV8Interceptor> interceptor);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateArray(int length);
  // The array buffer uses |buffer| in place rather than copying it, so the memory must stay valid
  // until ReleaseBuffer is called on |release_callback|. Stack memory would be gone while script
  // still reads it.
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateArrayBuffer(
      void* buffer,
      size_t length,
      CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback);
  CEF_EXPORT static CefRefPtr<CefV8Value> CreateFunction(
      const CefString& name,
      CefRefPtr<CefV8Handler> handler);

  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  // The numeric tests overlap: a whole number such as 5 also passes IsDouble. Test IsInt first
  // when the difference matters.
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsArrayBuffer() = 0;
  virtual bool IsFunction() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

  virtual bool GetBoolValue() = 0;
  virtual int32 GetIntValue() = 0;
  virtual uint32 GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefTime GetDateValue() = 0;
  // Empty for a value that is not a string.
  virtual CefString GetStringValue() = 0;

  virtual bool IsUserCreated() = 0;
  // An exception raised by an operation on this object is stored on it until cleared, so test this
  // after a failed call and use ClearException before relying on it again.
  virtual bool HasException() = 0;
  virtual CefRefPtr<CefV8Exception> GetException() = 0;
  virtual bool ClearException() = 0;
  virtual bool WillRethrowExceptions() = 0;
  // With |rethrow| true, exceptions go on to the calling script instead of just being stored here.
  virtual bool SetRethrowExceptions(bool rethrow) = 0;

  virtual bool HasValue(const CefString& key) = 0;
  virtual bool HasValue(int index) = 0;
  // Can return true for a read-only or undeletable property that stays in place; call HasValue to
  // learn whether it has really gone.
  virtual bool DeleteValue(const CefString& key) = 0;
  virtual bool DeleteValue(int index) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  virtual bool SetValue(const CefString& key,
                        CefRefPtr<CefV8Value> value,
                        PropertyAttribute attribute) = 0;
  virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
  // Stores no value: it routes |key| to the accessor given to CreateObject, so it needs an object
  // created with one.
  virtual bool SetValue(const CefString& key,
                        AccessControl settings,
                        PropertyAttribute attribute) = 0;
  // Integer keys come back as strings too, so a two-element array reports "0" and "1".
  virtual bool GetKeys(std::vector<CefString>& keys) = 0;
  // Works only on objects made by CreateObject, which IsUserCreated reports. The object holds a
  // reference to |user_data|, letting a handler recover native state from the script object it
  // receives.
  virtual bool SetUserData(CefRefPtr<CefBaseRefCounted> user_data) = 0;
  virtual CefRefPtr<CefBaseRefCounted> GetUserData() = 0;
  virtual int GetExternallyAllocatedMemory() = 0;
  // Takes a change, not a total: pass 4096 after allocating that much native memory and -4096
  // after freeing it. The garbage collector uses the sum to judge how much an object really costs.
  virtual int AdjustExternallyAllocatedMemory(int change_in_bytes) = 0;
  virtual int GetArrayLength() = 0;
  virtual CefRefPtr<CefV8ArrayBufferReleaseCallback>
  GetArrayBufferReleaseCallback() = 0;
  // Detaches the memory from the array buffer so script can no longer reach it.
  virtual bool NeuterArrayBuffer() = 0;
  virtual CefString GetFunctionName() = 0;
  virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
  // A null |object| stands for the global object of the entered context.
  virtual CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) = 0;
  // Runs the function inside |context| rather than the entered one, which suits a callback saved
  // earlier and called outside script. A null result means misuse or a throw; in the latter case
  // HasException on the function value is true.
  virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> context,
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) = 0;
};

class CefV8StackTrace : public virtual CefBaseRefCounted {
 public:
  // |frame_limit| caps how many frames are captured, so GetFrameCount may be lower than the real
  // call depth.
  CEF_EXPORT static CefRefPtr<CefV8StackTrace> GetCurrent(int frame_limit);

  virtual bool IsValid() = 0;
  virtual int GetFrameCount() = 0;
  // Index 0 is the innermost call; valid indexes run up to GetFrameCount() - 1.
  virtual CefRefPtr<CefV8StackFrame> GetFrame(int index) = 0;
};

class CefV8StackFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual CefString GetScriptName() = 0;
  virtual CefString GetScriptNameOrSourceURL() = 0;
  virtual CefString GetFunctionName() = 0;
  virtual int GetLineNumber() = 0;
  virtual int GetColumn() = 0;
  virtual bool IsEval() = 0;
  virtual bool IsConstructor() = 0;
};

#endif  // CEF_INCLUDE_CEF_V8_H_
