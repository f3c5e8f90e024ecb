/*
 * Serves as the browser-process client of a login window: it tracks the open browsers, adds
 * request headers, adapts the context menu and shows an error page when a load fails. It also
 * forms the browser end of the bridge. A page message becomes a heap record handed to the message
 * callback, whose receiver answers through the record's respond pointer and frees it through
 * release. Callback, user data and headers have to be in place before the browser is created, as
 * BrowserDlg does.
 */
#include "cef/ClientHandler.h"

#include <windows.h>

#include <cwchar>
#include <sstream>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_parser.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// Null gives an empty string, so the result is never null. "ab" has length 2 and takes three
// characters, the terminator at index 2. The caller frees it with delete[].
wchar_t* CopyWide(const wchar_t* text) {
  const size_t length = text != nullptr ? wcslen(text) : 0;
  wchar_t* copy = new wchar_t[length + 1];
  if (length != 0)
    wmemcpy(copy, text, length);
  copy[length] = L'\0';
  return copy;
}

// The copy ends at the first null character, as a C string must.
wchar_t* CopyCefString(const CefString& text) {
  return CopyWide(text.c_str());
}

// Each input character is looked at once, so the ampersand of an inserted entity is not escaped
// again.
void AppendHtmlEscaped(std::wostringstream& out, const std::wstring& text) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out << L"&amp;"; break;
      case L'<': out << L"&lt;"; break;
      case L'>': out << L"&gt;"; break;
      case L'"': out << L"&quot;"; break;
      case L'\'': out << L"&#39;"; break;
      default: out << c; break;
    }
  }
}

}  // namespace

ClientHandler::ClientHandler() : m_messageCallback(nullptr), m_userData(nullptr) {}

ClientHandler::~ClientHandler() {}

void ClientHandler::SetMessageCallback(BrowserMessageCallback callback) {
  m_messageCallback = callback;
}

void ClientHandler::SetUserData(void* userData) {
  m_userData = userData;
}

// Gives the oldest browser still open, or null before the first is created and after the last has
// closed. The lock is needed because the dialog's thread and whichever thread answers a call come
// here while the engine's UI thread changes the list.
CefRefPtr<CefBrowser> ClientHandler::GetBrowser() {
  std::lock_guard<std::mutex> lock(m_browsersLock);
  if (m_browsers.empty())
    return nullptr;
  return m_browsers.front();
}

// CEF delivers a group of events only if its getter returns a handler. Were GetLifeSpanHandler to
// return null, for instance, OnAfterCreated would not run and GetBrowser would stay null.
CefRefPtr<CefContextMenuHandler> ClientHandler::GetContextMenuHandler() {
  return this;
}

CefRefPtr<CefDisplayHandler> ClientHandler::GetDisplayHandler() {
  return this;
}

CefRefPtr<CefJSDialogHandler> ClientHandler::GetJSDialogHandler() {
  return this;
}

CefRefPtr<CefKeyboardHandler> ClientHandler::GetKeyboardHandler() {
  return this;
}

CefRefPtr<CefLifeSpanHandler> ClientHandler::GetLifeSpanHandler() {
  return this;
}

CefRefPtr<CefLoadHandler> ClientHandler::GetLoadHandler() {
  return this;
}

CefRefPtr<CefRequestHandler> ClientHandler::GetRequestHandler() {
  return this;
}

bool ClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefProcessId source_process,
                                             CefRefPtr<CefProcessMessage> message) {
  const CefString name = message->GetName();
  const bool isCall = name == "js_call_native";
  const bool isSend = !isCall && name == "js_send_native";
  if (!isCall && !isSend)
    return false;

  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const size_t n = args->GetSize();

  // The parentheses zero the record, so a send keeps callback_id 0 and a null respond, which the
  // code below and the receivers test for.
  browser_callback_message* record = new browser_callback_message();
  record->user_data = m_userData;
  // Stored as a ClientHandler pointer, so the casts back from void* must name exactly this type; a
  // base class could lie at another address.
  record->handler = this;
  AddRef();  // the record's own reference, dropped by its release
  record->method = CopyCefString(name);
  record->argc = static_cast<int>(n);
  record->argv = new wchar_t*[n];
  for (size_t i = 0; i < n; ++i) {
    // The slot with the callback id is no string and yields empty text, so argv keeps its
    // positions. A call "login" with id 2 and one argument "x" gives argc 5, argv "login", "",
    // "x", "", "" and callback_id 2.
    record->argv[i] = CopyCefString(args->GetString(i));
    if (isCall && args->GetType(i) == VTYPE_INT)
      record->callback_id = args->GetInt(i);
  }
  record->release = ReleaseBrowserCallbackMessage;
  if (isCall)
    record->respond = RespondBrowserCallbackMessage;

  if (m_messageCallback == nullptr) {
    // Nobody to own it: a call still gets its empty answer.
    if (record->respond != nullptr)
      record->respond(record, 0, nullptr);
    // Released after the answer, because respond still reads the record's id and handler.
    record->release(record);
    return false;
  }
  // The record belongs to the callback from here on and may already be freed when it returns, so
  // it must not be touched afterwards.
  return m_messageCallback(record) != 0;
}

// Frees with delete[] what OnProcessMessageReceived allocated with new[]. The handler's reference
// is dropped before the record is deleted, since the pointer is read from the record.
void ReleaseBrowserCallbackMessage(browser_callback_message* message) {
  for (int i = 0; i < message->argc; ++i)
    delete[] message->argv[i];
  delete[] message->argv;
  delete[] message->method;
  static_cast<ClientHandler*>(message->handler)->Release();
  delete message;
}

// Sends the answer but does not free the record; its owner still has to call release.
void RespondBrowserCallbackMessage(browser_callback_message* message, int count,
                                   const wchar_t* const* results) {
  // The count is a signed field of the host's: a negative one answers with
  // no strings, and a missing array stands for that many empty ones.
  if (count < 0)
    count = 0;
  CefRefPtr<CefProcessMessage> outMsg = CefProcessMessage::Create("cef_browser_callback");
  CefRefPtr<CefListValue> replyArgs = outMsg->GetArgumentList();
  // Widened before adding one, so the largest int cannot overflow. Two results and id 4 make three
  // entries, with the id last, where OnBrowserCallback looks for it; a count of 0 sends the id
  // alone.
  replyArgs->SetSize(static_cast<size_t>(count) + 1);
  replyArgs->SetInt(static_cast<size_t>(count), message->callback_id);
  for (int i = 0; i < count; ++i) {
    const wchar_t* result = results != nullptr ? results[i] : nullptr;
    replyArgs->SetString(static_cast<size_t>(i), result != nullptr ? result : L"");
  }

  ClientHandler* handler = static_cast<ClientHandler*>(message->handler);
  if (handler == nullptr)
    return;
  CefRefPtr<CefBrowser> pBrowser = handler->GetBrowser();
  // The browser may have closed since the call came in; the answer is then dropped.
  if (!pBrowser)
    return;
  CefRefPtr<CefFrame> frame = pBrowser->GetMainFrame();
  if (frame)
    frame->SendProcessMessage(PID_RENDERER, outMsg);
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  HWND hwnd = browser->GetHost()->GetWindowHandle();
  // An empty CefString can return a null pointer here.
  const wchar_t* text = title.c_str();
  SetWindowTextW(hwnd, text != nullptr ? text : L"");
}

void ClientHandler::OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) {
  OutputDebugStringW(L"OnStatusMessage\n");
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  std::lock_guard<std::mutex> lock(m_browsersLock);
  // The list holds a reference to the browser, which OnBeforeClose must give up for the browser to
  // be freed.
  m_browsers.push_back(browser);
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // False lets CEF go on with its own closing steps.
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  std::lock_guard<std::mutex> lock(m_browsersLock);
  for (auto bit = m_browsers.begin(); bit != m_browsers.end(); ++bit) {
    // Compared with IsSame, as the wrapper passed in need not be the stored one. The loop ends
    // right after the erase, which makes the iterator invalid.
    if ((*bit)->IsSame(browser)) {
      m_browsers.erase(bit);
      break;
    }
  }
}

CefRefPtr<CefResourceRequestHandler> ClientHandler::GetResourceRequestHandler(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    bool is_navigation, bool is_download, const CefString& request_initiator,
    bool& disable_default_handling) {
  return this;
}

CefResourceRequestHandler::ReturnValue ClientHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  // Runs on CEF's IO thread without a lock, so m_headers must not change once the browser exists.
  // Overwriting replaces a header the request already has.
  for (auto it = m_headers.begin(); it != m_headers.end(); ++it)
    request->SetHeaderByName(it->first, it->second, true);
  return RV_CONTINUE;
}

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  // The flags are bits, so both blocks can apply to one click. SetLabel only renames entries and
  // keeps their command ids, which lets CEF carry out the commands when OnContextMenuCommand
  // returns false.
  const int flags = params->GetTypeFlags();
  if (flags & CM_TYPEFLAG_PAGE)
    model->SetLabel(MENU_ID_BACK, L"\u540e\u9000");
  if (flags & CM_TYPEFLAG_EDITABLE) {
    model->SetLabel(MENU_ID_UNDO, L"\u64a4\u9500");
    model->SetLabel(MENU_ID_REDO, L"\u91cd\u505a");
    model->SetLabel(MENU_ID_CUT, L"\u526a\u5207");
    model->SetLabel(MENU_ID_COPY, L"\u590d\u5236");
    model->SetLabel(MENU_ID_PASTE, L"\u7c98\u8d34");
    model->SetLabel(MENU_ID_DELETE, L"\u5220\u9664");
    model->SetLabel(MENU_ID_SELECT_ALL, L"\u5168\u9009");
  }
}

bool ClientHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefContextMenuParams> params, int command_id,
                                         EventFlags event_flags) {
  return false;
}

bool ClientHandler::OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                               JSDialogType dialog_type, const CefString& message_text,
                               const CefString& default_prompt_text,
                               CefRefPtr<CefJSDialogCallback> callback, bool& suppress_message) {
  // False leaves the dialog to CEF's own implementation, so the callback must not be run here.
  return false;
}

std::wstring BuildLoadErrorPage(const std::wstring& failedUrl, const std::wstring& errorText,
                                int errorCode) {
  // The URL and the error text are outside input in a page that can reach
  // the host through the bridge, so they go in escaped.
  std::wostringstream ss;
  ss << L"<html><body bgcolor=\"white\"><h2>Failed to load URL ";
  AppendHtmlEscaped(ss, failedUrl);
  ss << L" with error ";
  AppendHtmlEscaped(ss, errorText);
  ss << L" (" << errorCode << L").</h2></body></html>";
  return ss.str();
}

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                ErrorCode errorCode, const CefString& errorText,
                                const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  // An aborted load is a cancelled one, as when another navigation replaces it; an error page
  // would then displace the new content.
  if (errorCode == ERR_ABORTED)
    return;
  const std::wstring page = BuildLoadErrorPage(failedUrl.ToWString(), errorText.ToWString(),
                                               static_cast<int>(errorCode));
  // Base64 works on bytes, so the text is first turned into UTF-8, the charset named in the URL.
  const std::string utf8 = CefString(page).ToString();
  // Base64 holds '+', '/' and '=', which stand escaped in a URL. The page
  // may hold non-ASCII text, so its charset is named.
  const std::string url =
      "data:text/html;charset=utf-8;base64," +
      CefURIEncode(CefBase64Encode(utf8.data(), utf8.size()), false).ToString();
  // Loads into the frame that failed, so an error in a subframe leaves the rest of the page
  // standing.
  frame->LoadURL(url);
}
