/*
 * Ties a CEF client object to the host's callback and declares the two functions that a message
 * record carries. The class is client and handler in one: its getters return the object itself, so
 * CEF's events arrive at its own overrides. Page messages leave through m_messageCallback, and
 * answers return through RespondBrowserCallbackMessage, which looks up the browser with
 * GetBrowser. The browser list changes as browsers open and close and has a lock; the callback,
 * user data and headers have none, so they must be set before the first event.
 */
#pragma once

#include <list>
#include <mutex>

#include "include/cef_client.h"
#include "include/cef_request.h"
#include "velmora_sdk_ui.h"

// Receives every bridge record built from a page message; non-zero: taken.
typedef int (*BrowserMessageCallback)(browser_callback_message* message);

// The engine client of one login window's browser (and of the popups its pages
// open). Configured by the window before it reaches the engine, read-only after.
class ClientHandler : public CefClient,
                      public CefDisplayHandler,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler,
                      public CefContextMenuHandler,
                      public CefJSDialogHandler,
                      public CefKeyboardHandler,
                      public CefResourceRequestHandler {
 public:
  ClientHandler();
  // Runs when the last reference goes, which can be a record's, on whatever thread releases it.
  virtual ~ClientHandler();

  void SetMessageCallback(BrowserMessageCallback callback);
  // Copied into user_data of each later record; this class neither reads through the pointer nor
  // frees it.
  void SetUserData(void* userData);

  // The first listed browser, as a reference of the caller's own; any thread.
  CefRefPtr<CefBrowser> GetBrowser();

  // CefClient
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override;
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override;
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override;
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override;
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;
  CefRefPtr<CefRequestHandler> GetRequestHandler() override;
  // Returns false for other message names and when no callback is set, otherwise whether the
  // callback took the record.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefDisplayHandler
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) override;

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  // Has to drop the browser from the list, or the reference held there would outlive the closing.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode, const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefRequestHandler
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
      bool is_navigation, bool is_download, const CefString& request_initiator,
      bool& disable_default_handling) override;

  // CefContextMenuHandler
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            EventFlags event_flags) override;

  // CefJSDialogHandler
  bool OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                  JSDialogType dialog_type, const CefString& message_text,
                  const CefString& default_prompt_text, CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override;

  // CefResourceRequestHandler
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback) override;

  // While this is null, calls are answered with no results and the records are freed at once.
  BrowserMessageCallback m_messageCallback;
  void* m_userData;
  // A multimap of names and values, read in OnBeforeResourceLoad, which CEF calls on its IO
  // thread.
  CefRequest::HeaderMap m_headers;

 private:
  // Open browsers in order of creation, each held by a reference from OnAfterCreated to
  // OnBeforeClose.
  std::list<CefRefPtr<CefBrowser>> m_browsers;
  std::mutex m_browsersLock;

  IMPLEMENT_REFCOUNTING(ClientHandler);
};

// The record's two functions, stored in release and respond.
void ReleaseBrowserCallbackMessage(browser_callback_message* message);
// Call it before release, which frees the record. A second answer to the same call finds no
// waiting entry in the render process and runs nothing.
void RespondBrowserCallbackMessage(browser_callback_message* message, int count,
                                   const wchar_t* const* results);

// The document shown in a frame whose load failed; text is HTML-escaped.
std::wstring BuildLoadErrorPage(const std::wstring& failedUrl, const std::wstring& errorText,
                                int errorCode);
