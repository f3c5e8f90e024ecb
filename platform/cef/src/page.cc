// Test control for what a page makes the engine do: requests, failed loads,
// context menus, script dialogs, titles and status text.
#include "engine.h"
#include "include/cef_client.h"

using namespace cefimpl;

namespace {

// Plays the engine's part towards a CEF client: a call looks up the browser, runs a task on the IO
// or UI thread through RunAndWait, and calls the client's handler there with the arguments an
// engine would pass. Tasks capture shared pointers to the target and the result, so both outlive a
// caller that stops waiting. State shared between threads is guarded by E().mu, which is released
// before client code runs, since a handler may call back in. OpenContextMenu leaves its menu on
// the browser for a later PickContextMenuCommand; ShownDocument only reads.
class JSDialogCallbackImpl : public CefJSDialogCallback {
 public:
  explicit JSDialogCallbackImpl(std::shared_ptr<ceftest::DialogResult> result)
      : result_(result), live_("CefJSDialogCallback") {}
  // May run inside OnJSDialog or later from another thread, so the fields are written under the
  // lock that OpenJSDialog holds while it copies the result. A call that comes after that copy
  // changes only the shared object, not what the test already received.
  void Continue(bool success, const CefString& user_input) override {
    std::lock_guard<std::mutex> lock(E().mu);
    result_->callback_continued = true;
    result_->callback_success = success;
    result_->callback_input = user_input.ToWString();
  }

 private:
  std::shared_ptr<ceftest::DialogResult> result_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(JSDialogCallbackImpl);
};

struct Target {
  std::shared_ptr<BrowserCore> core;
  int64 frame_id = 0;
  explicit operator bool() const { return core != nullptr; }
};

// Gives an empty Target when the browser or frame is missing or the engine is not running; callers
// test it before queuing a task, so no handler is called in those cases.
Target Find(int browser_id, int64 frame_id) {
  Target t;
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return t;
  std::shared_ptr<FrameCore> frame = FindFrame(core, frame_id);
  if (!frame)
    return t;
  t.core = core;
  t.frame_id = frame->id;
  return t;
}

}  // namespace

namespace ceftest {

RequestResult MakeRequest(int browser_id, int64 frame_id,
                          const RequestInit& wanted, DWORD timeout_ms) {
  std::shared_ptr<RequestResult> result = std::make_shared<RequestResult>();
  Target t = Find(browser_id, frame_id);
  if (!t)
    return *result;
  RunAndWait(
      TID_IO,
      [t, wanted, result] {
        CefRefPtr<CefClient> client = ClientOf(t.core);
        CefRefPtr<CefBrowser> browser = BrowserSide(t.core);
        CefRefPtr<CefFrame> frame = FrameSide(t.core, t.frame_id, false);
        CefRefPtr<CefRequest> request = CreateRequestForTest(wanted);
        result->ran = true;
        result->on_io_thread = CefCurrentlyOn(TID_IO);
        CefRefPtr<CefRequestHandler> handler =
            client ? client->GetRequestHandler() : nullptr;
        bool disable_default_handling = false;
        CefRefPtr<CefResourceRequestHandler> resource_handler =
            handler ? handler->GetResourceRequestHandler(
                          browser, frame, request, wanted.is_navigation,
                          wanted.is_download, wanted.initiator,
                          disable_default_handling)
                    : nullptr;
        result->disable_default_handling = disable_default_handling;
        result->resource_handler_given = resource_handler.get() != nullptr;
        // Without a resource handler the verdict keeps its initial value, and
        // resource_handler_given tells the two cases apart.
        if (resource_handler) {
          result->result = resource_handler->OnBeforeResourceLoad(
              browser, frame, request, CreateRequestCallback());
        }
        // Read after OnBeforeResourceLoad, so headers the client added or changed there are
        // included; edits made after it returns may be missed.
        result->headers = HeadersOf(request);
      },
      timeout_ms);
  return *result;
}

bool FailLoad(int browser_id, int64 frame_id, int error_code,
              const std::wstring& error_text, const std::wstring& failed_url,
              DWORD timeout_ms) {
  Target t = Find(browser_id, frame_id);
  if (!t)
    return false;
  // True here does not mean the client was told: a client without a load handler lets the task
  // finish with nothing called.
  bool ok = RunAndWait(
      TID_UI,
      [t, error_code, error_text, failed_url] {
        CefRefPtr<CefClient> client = ClientOf(t.core);
        CefRefPtr<CefLoadHandler> handler =
            client ? client->GetLoadHandler() : nullptr;
        if (handler) {
          handler->OnLoadError(BrowserSide(t.core),
                               FrameSide(t.core, t.frame_id, false),
                               static_cast<cef_errorcode_t>(error_code),
                               error_text, failed_url);
        }
      },
      timeout_ms);
  // Whatever the handler loaded has been applied once both sides are idle.
  return ok && Flush(timeout_ms);
}

// Reads on the calling thread without queuing a task, so it shows the frame as it is now; call it
// after work such as FailLoad has settled.
Document ShownDocument(int browser_id, int64 frame_id) {
  Document d;
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core)
    return d;
  // Held across the lookup and all reads so that URL, text and load count belong to the same
  // moment; hence the Locked variant of the frame lookup.
  std::lock_guard<std::mutex> lock(E().mu);
  std::shared_ptr<FrameCore> f = FindFrameLocked(core.get(), frame_id);
  if (!f)
    return d;
  d.found = true;
  d.url = f->url;
  d.text = f->document;
  d.load_count = f->load_count;
  return d;
}

ContextMenuResult OpenContextMenu(int browser_id, int64 frame_id,
                                  int type_flags, int edit_flags,
                                  DWORD timeout_ms) {
  std::shared_ptr<ContextMenuResult> result =
      std::make_shared<ContextMenuResult>();
  Target t = Find(browser_id, frame_id);
  if (!t)
    return *result;
  RunAndWait(
      TID_UI,
      [t, type_flags, edit_flags, result] {
        std::wstring page_url, frame_url;
        {
          std::lock_guard<std::mutex> lock(E().mu);
          // The first frame supplies the page URL, so the frame list must not be empty here; the
          // clicked frame may have gone since Find, which gives an empty frame URL.
          page_url = t.core->frames.front()->url;
          std::shared_ptr<FrameCore> f = FindFrameLocked(t.core.get(), t.frame_id);
          frame_url = f ? f->url : std::wstring();
        }
        CefRefPtr<CefClient> client = ClientOf(t.core);
        CefRefPtr<CefBrowser> browser = BrowserSide(t.core);
        CefRefPtr<CefFrame> frame = FrameSide(t.core, t.frame_id, false);
        // Params and model are kept together so that PickContextMenuCommand can later hand the
        // client the same params it saw when the menu opened.
        std::shared_ptr<MenuState> state = std::make_shared<MenuState>();
        state->model = CreateDefaultMenu(type_flags, edit_flags);
        state->params =
            CreateContextMenuParams(type_flags, edit_flags, page_url, frame_url);
        state->frame_id = t.frame_id;
        result->ran = true;
        CefRefPtr<CefContextMenuHandler> handler =
            client ? client->GetContextMenuHandler() : nullptr;
        result->handler_given = handler.get() != nullptr;
        if (handler) {
          // OnBeforeContextMenu comes first because it may edit the model; RunContextMenu and the
          // description below then see the edited menu.
          handler->OnBeforeContextMenu(browser, frame, state->params,
                                       state->model);
          result->client_ran_menu =
              handler->RunContextMenu(browser, frame, state->params,
                                      state->model,
                                      CreateRunContextMenuCallback());
        }
        // A client that empties the model leaves a count of 0, so no menu shows even though it
        // declined to run its own.
        result->engine_showed =
            !result->client_ran_menu && state->model->GetCount() > 0;
        result->items = DescribeMenu(state->model);
        for (const MenuItem& item : result->items) {
          if (item.type != MENUITEMTYPE_SEPARATOR)
            result->labels[item.command_id] = item.label;
        }
        // Stored last, replacing any menu opened before, so only the newest one can be picked
        // from.
        std::lock_guard<std::mutex> lock(E().mu);
        t.core->last_menu = state;
      },
      timeout_ms);
  return *result;
}

// Needs a preceding OpenContextMenu on the same browser. The command id goes to the client without
// being looked up in the menu, and nothing further is done when the client does not handle it.
CommandResult PickContextMenuCommand(int browser_id, int command_id,
                                     int event_flags, DWORD timeout_ms) {
  std::shared_ptr<CommandResult> result = std::make_shared<CommandResult>();
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return *result;
  RunAndWait(
      TID_UI,
      [core, command_id, event_flags, result] {
        std::shared_ptr<MenuState> state;
        {
          std::lock_guard<std::mutex> lock(E().mu);
          // Swapping with an empty pointer takes the menu and clears the slot in one step, so a
          // second pick without a new menu returns with ran untouched.
          state.swap(core->last_menu);
        }
        if (!state)
          return;
        CefRefPtr<CefClient> client = ClientOf(core);
        CefRefPtr<CefContextMenuHandler> handler =
            client ? client->GetContextMenuHandler() : nullptr;
        CefRefPtr<CefBrowser> browser = BrowserSide(core);
        CefRefPtr<CefFrame> frame = FrameSide(core, state->frame_id, false);
        result->ran = true;
        if (handler) {
          result->handled = handler->OnContextMenuCommand(
              browser, frame, state->params, command_id,
              static_cast<cef_event_flags_t>(event_flags));
          handler->OnContextMenuDismissed(browser, frame);
        }
      },
      timeout_ms);
  return *result;
}

DialogResult OpenJSDialog(int browser_id, cef_jsdialog_type_t type,
                          const std::wstring& message,
                          const std::wstring& default_prompt,
                          const std::wstring& origin_url, DWORD timeout_ms) {
  std::shared_ptr<DialogResult> result = std::make_shared<DialogResult>();
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return *result;
  RunAndWait(
      TID_UI,
      [core, type, message, default_prompt, origin_url, result] {
        CefRefPtr<CefClient> client = ClientOf(core);
        CefRefPtr<CefJSDialogHandler> handler =
            client ? client->GetJSDialogHandler() : nullptr;
        // With no handler both stay false, which makes engine_showed true. If either one is set to
        // true, engine_showed becomes false.
        bool suppress = false;
        bool handled = false;
        if (handler) {
          handled = handler->OnJSDialog(BrowserSide(core), origin_url, type,
                                        message, default_prompt,
                                        new JSDialogCallbackImpl(result),
                                        suppress);
        }
        // Taken only after OnJSDialog has returned: the client may call Continue from inside it,
        // and locking this std::mutex twice on one thread would hang.
        std::lock_guard<std::mutex> lock(E().mu);
        result->ran = true;
        result->handler_given = handler.get() != nullptr;
        result->handled = handled;
        result->suppress_message = suppress;
        // Not handled and not suppressed: the engine shows its own dialog.
        result->engine_showed = !handled && !suppress;
      },
      timeout_ms);
  std::lock_guard<std::mutex> lock(E().mu);
  return *result;
}

// Reports whether the task was run, not whether the client has a display handler to receive the
// title.
bool SetTitle(int browser_id, const std::wstring& title, DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return false;
  return RunAndWait(
      TID_UI,
      [core, title] {
        CefRefPtr<CefClient> client = ClientOf(core);
        CefRefPtr<CefDisplayHandler> handler =
            client ? client->GetDisplayHandler() : nullptr;
        if (handler)
          handler->OnTitleChange(BrowserSide(core), title);
      },
      timeout_ms);
}

bool SetStatusMessage(int browser_id, const std::wstring& text,
                      DWORD timeout_ms) {
  std::shared_ptr<BrowserCore> core = FindBrowser(browser_id);
  if (!core || !EngineRunning())
    return false;
  return RunAndWait(
      TID_UI,
      [core, text] {
        CefRefPtr<CefClient> client = ClientOf(core);
        CefRefPtr<CefDisplayHandler> handler =
            client ? client->GetDisplayHandler() : nullptr;
        if (handler)
          handler->OnStatusMessage(BrowserSide(core), text);
      },
      timeout_ms);
}

}  // namespace ceftest
