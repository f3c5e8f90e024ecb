#pragma once

#include <atomic>
#include <map>

#include "include/cef_process_message.h"
#include "include/cef_v8.h"

// The script that every page gets as "v8/extern". Objects (null included)
// become JSON text; the natives are declared inside their wrappers so that
// pages reach them only through CefWebInstance.
extern const char kExtensionCode[];

// One js_call_native that waits for its answer.
struct RequestContext {
  int requestId = 0;
  CefRefPtr<CefV8Value> callbackObject;  // receiver, may be empty
  CefRefPtr<CefV8Value> callbackFunc;
  CefRefPtr<CefV8Context> context;
};

// Waiting calls of this render process, by request id. Used only on the
// render process's main thread, hence no lock.
extern std::map<int, RequestContext> g_requestContexts;

// Carries out the extension's two native functions in a render process.
class ClientAppExtensionHandler : public CefV8Handler {
  IMPLEMENT_REFCOUNTING(ClientAppExtensionHandler);

 public:
  ClientAppExtensionHandler();

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  int NextRequestId();

  // Runs the waiting call-back named by the message's last element.
  bool OnBrowserCallback(CefRefPtr<CefProcessMessage> message);

  // Drops the waiting calls made in |context|: their page has gone, so no
  // answer can reach them.
  void OnContextReleased(CefRefPtr<CefV8Context> context);

 private:
  std::atomic<int> m_nextRequestId;
  int m_requestIdStep;
};

extern CefRefPtr<ClientAppExtensionHandler> g_extensionHandler;
