/*
 * Carries calls from page script to the browser process and brings the answers back. The script's
 * wrappers turn objects into text and call Execute, which packs the arguments into a process
 * message of the same name. For js_call_native it also keeps the page's function and context in
 * g_requestContexts, under a fresh id that travels in the function's place. OnBrowserCallback
 * reads that id from the end of the answer, removes the entry and runs the function in its
 * context, while OnContextReleased drops entries whose context ends first.
 */
#include "cef/ClientAppExtensionHandler.h"

#include <exception>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "static_order.h"

#if defined(_MSC_VER)
#pragma init_seg(lib)
#endif

// The wrappers pass a fixed number of arguments, four for a send and five for a call, with
// undefined for those the page left out. The receiver can therefore go by position: the function
// name comes first and, in a call, the callback second.
const char kExtensionCode[] = R"JS(var CefWebInstance = {};
(() => {
  CefWebInstance.js_send_native = (functionName, arg1, arg2, arg3) => {
    var p1 = '';
    var p2 = '';
    var p3 = '';
    if (typeof arg1 === 'object') {
      p1 = JSON.stringify(arg1);
    } else {
      p1 = arg1;
    }
    if (typeof arg2 === 'object') {
      p2 = JSON.stringify(arg2);
    } else {
      p2 = arg2;
    }
    if (typeof arg3 === 'object') {
      p3 = JSON.stringify(arg3);
    } else {
      p3 = arg3;
    }
    native function js_send_native(functionName, p1, p2, p3);
    return js_send_native(functionName, p1, p2, p3);
  };
  CefWebInstance.js_call_native = (functionName, cb, arg1, arg2, arg3) => {
    var p1 = '';
    var p2 = '';
    var p3 = '';
    if (typeof arg1 === 'object') {
      p1 = JSON.stringify(arg1);
    } else {
      p1 = arg1;
    }
    if (typeof arg2 === 'object') {
      p2 = JSON.stringify(arg2);
    } else {
      p2 = arg2;
    }
    if (typeof arg3 === 'object') {
      p3 = JSON.stringify(arg3);
    } else {
      p3 = arg3;
    }
    native function js_call_native(functionName, cb, p1, p2, p3);
    return js_call_native(functionName, cb, p1, p2, p3);
  };
})();
)JS";

CefRefPtr<ClientAppExtensionHandler> g_extensionHandler VELMORA_BEFORE_APP_OBJECT;
std::map<int, RequestContext> g_requestContexts VELMORA_BEFORE_APP_OBJECT;

ClientAppExtensionHandler::ClientAppExtensionHandler() : m_requestIdStep(2) {
  // Set in the body because m_nextRequestId is declared before m_requestIdStep: in the initializer
  // list it would read the step before that has a value.
  m_nextRequestId = m_requestIdStep;
}

int ClientAppExtensionHandler::NextRequestId() {
  // fetch_add returns the value before the addition, so the ids run 2, 4, 6.
  return m_nextRequestId.fetch_add(m_requestIdStep, std::memory_order_seq_cst);
}

bool ClientAppExtensionHandler::Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments,
                                        CefRefPtr<CefV8Value>& retval, CefString& exception) {
  const bool isSend = name == "js_send_native";
  const bool isCall = !isSend && name == "js_call_native";
  if (!isSend && !isCall)
    return false;

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetSize(arguments.size());

  if (isSend) {
    for (size_t i = 0; i < arguments.size(); ++i)
      args->SetString(i, arguments[i]->GetStringValue());
  } else {
    RequestContext requestContext;
    requestContext.context = CefV8Context::GetCurrentContext();
    for (size_t i = 0; i < arguments.size(); ++i) {
      const CefRefPtr<CefV8Value>& value = arguments[i];
      // A V8 function is an object too, so the function test must come before the object test. An
      // undefined argument matches none of them and leaves its slot unset.
      if (value->IsString()) {
        args->SetString(i, value->GetStringValue());
      } else if (value->IsFunction()) {
        const int id = NextRequestId();
        requestContext.requestId = id;
        requestContext.callbackFunc = value;
        args->SetInt(i, id);
      } else if (value->IsObject()) {
        requestContext.callbackObject = value;
      }
    }
    // Stored before the message leaves, so an answer always finds it.
    if (requestContext.callbackFunc)
      g_requestContexts[requestContext.requestId] = requestContext;
  }

  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetFocusedFrame() : nullptr;
  // Without a browser or a focused frame the message has nowhere to go.
  if (frame)
    frame->SendProcessMessage(PID_BROWSER, message);
  // True marks the name as handled even when no message went out; retval stays unset, so the page
  // sees undefined.
  return true;
}

bool ClientAppExtensionHandler::OnBrowserCallback(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const size_t n = args->GetSize();
  if (n == 0)
    return false;

  // The id follows the results: with "a", "b" and id 4 the list has n = 3, the id is at index 2,
  // and the loop below passes on 0 and 1.
  const int requestId = args->GetInt(n - 1);
  auto it = g_requestContexts.find(requestId);
  if (it == g_requestContexts.end())
    return false;

  bool entered = false;
  CefRefPtr<CefV8Context> context;
  try {
    // Copies that outlive the table entry.
    RequestContext requestContext = it->second;
    context = requestContext.context;
    CefRefPtr<CefV8Value> callbackFunc = requestContext.callbackFunc;
    CefRefPtr<CefV8Value> callbackObject = requestContext.callbackObject;

    // Removed before the function runs, so a second answer with this id finds nothing, and the
    // function may itself add new calls to the table.
    g_requestContexts.erase(it);

    // The answer arrives outside any script, so the stored context must be entered before the
    // function can run, and left again on both ways out.
    context->Enter();
    entered = true;

    CefV8ValueList callArgs;
    for (size_t i = 0; i + 1 < n; ++i)
      callArgs.push_back(CefV8Value::CreateString(args->GetString(i)));

    callbackFunc->ExecuteFunction(callbackObject, callArgs);

    context->Exit();
    entered = false;
    return true;
  } catch (const std::exception&) {
    g_requestContexts.erase(requestId);
    if (entered && context)
      context->Exit();
    return false;
  }
}

void ClientAppExtensionHandler::OnContextReleased(CefRefPtr<CefV8Context> context) {
  for (auto it = g_requestContexts.begin(); it != g_requestContexts.end();) {
    // Compared with IsSame, since different wrapper objects can stand for one V8 context.
    if (it->second.context && it->second.context->IsSame(context))
      it = g_requestContexts.erase(it);
    else
      ++it;
  }
}
