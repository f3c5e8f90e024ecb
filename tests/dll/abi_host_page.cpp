/*
 * Remembers the id of one browser, set by WaitForLoginBrowser, and aims page sends, page calls and
 * the close wait at it, so that wait has to succeed first. A page call's answer is then found
 * under one fixed call-back name.
 */
#include "abi_host_page.h"

#include <string>
#include <vector>

#include "cef_test_control.h"

namespace abipage {
namespace {

int g_browser = 0;
const wchar_t kCallback[] = L"abi_host_cb";

}  // namespace

bool WaitForLoginBrowser(DWORD timeout_ms) {
  if (!ceftest::WaitForBrowsersCreated(1, timeout_ms))
    return false;
  // The list is fetched separately from the wait, so it is tested again before its first entry is
  // used.
  const std::vector<ceftest::BrowserInfo> browsers = ceftest::Browsers();
  if (browsers.empty())
    return false;
  g_browser = browsers[0].id;
  return true;
}

bool PageSend(const wchar_t* function, const wchar_t* a1, const wchar_t* a2, const wchar_t* a3) {
  using ceftest::TestValue;
  return ceftest::CallNative(g_browser, ceftest::kMainFrame, L"js_send_native",
                             {TestValue::String(function), TestValue::String(a1),
                              TestValue::String(a2), TestValue::String(a3)})
      .ran;
}

bool PageCall(const wchar_t* function, const wchar_t* a1) {
  using ceftest::TestValue;
  return ceftest::CallNative(g_browser, ceftest::kMainFrame, L"js_call_native",
                             {TestValue::String(function), TestValue::Function(kCallback),
                              TestValue::String(a1), TestValue::String(L""),
                              TestValue::String(L"")})
      .ran;
}

bool WaitForCallAnswer(const wchar_t* answer, DWORD timeout_ms) {
  if (!ceftest::WaitForInvocations(kCallback, 1, timeout_ms))
    return false;
  const std::vector<ceftest::Invocation> calls = ceftest::Invocations(kCallback);
  // Demands exactly one run with exactly one string, so a repeated answer or an extra argument
  // fails too.
  return calls.size() == 1 && calls[0].args.size() == 1 &&
         calls[0].args[0].kind == ceftest::TestValue::kString && calls[0].args[0].str == answer;
}

bool WaitForBrowserClosed(DWORD timeout_ms) {
  return ceftest::WaitForBrowserClosed(g_browser, timeout_ms);
}

int LiveEngineObjects() { return ceftest::LiveObjectTotal(); }

}  // namespace abipage
