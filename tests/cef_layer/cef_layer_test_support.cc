#include "cef_layer_test_support.h"

std::string Narrow(const std::wstring& s) { return CefString(s).ToString(); }

void EventLog::Add(const std::string& name, int browser_id,
                   const std::string& detail) {
  // The thread flags are read on the calling thread, so Add must run directly inside the callback
  // for them to tell where the engine made the call. The event is filled before the lock is taken,
  // which keeps the engine queries out of the critical section.
  Event e;
  e.name = name;
  e.on_ui = CefCurrentlyOn(TID_UI);
  e.on_io = CefCurrentlyOn(TID_IO);
  e.on_renderer = CefCurrentlyOn(TID_RENDERER);
  e.browser_id = browser_id;
  e.detail = detail;
  std::lock_guard<std::mutex> lock(mu_);
  events_.push_back(e);
  // Waiters for different names share this condition variable, so all are woken and each recounts
  // its own name.
  cv_.notify_all();
}

// Returns a copy made under the lock, so a caller can iterate while engine threads go on adding.
// Names and Count work on such a copy as well.
std::vector<Event> EventLog::All() {
  std::lock_guard<std::mutex> lock(mu_);
  return events_;
}

std::vector<std::string> EventLog::Names() {
  std::vector<std::string> names;
  for (const Event& e : All())
    names.push_back(e.name);
  return names;
}

size_t EventLog::Count(const std::string& name) {
  size_t n = 0;
  for (const Event& e : All())
    n += e.name == name;
  return n;
}

// Blocks until at least count events of that name are logged; returns false if the timeout passes
// first. Events from before the call count too, so waiting for a second start's event needs count
// 2, not 1.
bool EventLog::WaitFor(const std::string& name, size_t count,
                       DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    size_t n = 0;
    // Counts in place, because Count would lock mu_ again while this thread already holds it.
    for (const Event& e : events_)
      n += e.name == name;
    return n >= count;
  });
}

bool TestV8Handler::Execute(const CefString& name,
                            CefRefPtr<CefV8Value> object,
                            const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval,
                            CefString& exception) {
  last_args = arguments;
  if (name == "echo" && !arguments.empty())
    retval = arguments[0];
  // True reports the call as handled. "keep", and "echo" without arguments, are handled with
  // retval left untouched; other names are reported as unhandled, though last_args is replaced for
  // them as well.
  return name == "echo" || name == "keep";
}

void TestApp::OnContextInitialized() { log_->Add("OnContextInitialized"); }

void TestApp::OnWebKitInitialized() {
  log_->Add("OnWebKitInitialized");
  CefRegisterExtension("v8/test", "var test = {};", handler.get());
}

void TestApp::OnContextCreated(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefV8Context> context) {
  contexts.push_back(context);
  log_->Add("OnContextCreated", browser->GetIdentifier());
}

void TestApp::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {
  for (auto it = contexts.begin(); it != contexts.end(); ++it) {
    if ((*it)->IsSame(context)) {
      contexts.erase(it);
      break;
    }
  }
  // Whether the context could still be used by the application.
  log_->Add("OnContextReleased", browser->GetIdentifier(),
            context->IsValid() ? "valid" : "invalid");
}

bool TestApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       CefProcessId source_process,
                                       CefRefPtr<CefProcessMessage> message) {
  received.push_back(message);
  log_->Add("render:OnProcessMessageReceived", browser->GetIdentifier(),
            source_process == PID_BROWSER ? "from browser" : "from renderer");
  return true;
}

bool TestClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefProcessId source_process,
                                          CefRefPtr<CefProcessMessage> message) {
  {
    std::lock_guard<std::mutex> lock(mu);
    received.push_back(message);
  }
  // Logged after the list is updated and the lock released, so a test that waits for this event
  // finds the message already in received.
  log_->Add("browser:OnProcessMessageReceived", browser->GetIdentifier(),
            source_process == PID_RENDERER ? "from renderer" : "from browser");
  return true;
}

void TestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard<std::mutex> lock(mu);
    browsers.push_back(browser);
  }
  log_->Add("OnAfterCreated", browser->GetIdentifier());
}

bool TestClient::DoClose(CefRefPtr<CefBrowser> browser) {
  log_->Add("DoClose", browser->GetIdentifier());
  // False leaves the close to the engine's default handling.
  return false;
}

void TestClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto it = browsers.begin(); it != browsers.end(); ++it) {
      if ((*it)->IsSame(browser)) {
        // Releases the reference taken in OnAfterCreated.
        browsers.erase(it);
        break;
      }
    }
  }
  log_->Add("OnBeforeClose", browser->GetIdentifier());
}

CefResourceRequestHandler::ReturnValue TestClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request, CefRefPtr<CefRequestCallback> callback) {
  log_->Add("OnBeforeResourceLoad", browser->GetIdentifier());
  // With overwrite true, a header already on the request takes the new value; with false it keeps
  // its own and only absent names are added.
  for (const auto& h : extra_headers)
    request->SetHeaderByName(h.first, h.second, overwrite);
  return RV_CONTINUE;
}

ParentWindow::ParentWindow() {
  // Manual-reset and initially unset. It must exist before the thread starts, because ThreadMain
  // signals it.
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &ParentWindow::ThreadMain, this, 0,
                         &thread_id_);
  WaitForSingleObject(ready_, 10000);
}

ParentWindow::~ParentWindow() {
  Destroy();
  CloseHandle(ready_);
}

DWORD WINAPI ParentWindow::ThreadMain(LPVOID param) {
  ParentWindow* self = static_cast<ParentWindow*>(param);
  self->hwnd_ = CreateWindowExW(0, L"STATIC", L"parent",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
  // Set only after hwnd_ is stored, so the constructor's wait covers the handle. Creating the
  // window has also given this thread a message queue, which PostThreadMessageW in Destroy needs.
  SetEvent(self->ready_);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message posted to the thread has no window, so DispatchMessageW would not deliver it
    // anywhere; it is handled here. DestroyWindow works only on the thread that created the
    // window, which is why Destroy posts instead of calling it.
    if (msg.message == WM_APP) {
      DestroyWindow(self->hwnd_);
      PostQuitMessage(0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

void ParentWindow::Destroy() {
  // A null thread_ marks the window as already destroyed, so the destructor can follow an explicit
  // Destroy.
  if (!thread_)
    return;
  PostThreadMessageW(thread_id_, WM_APP, 0, 0);
  WaitForSingleObject(thread_, 10000);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void EngineTest::SetUp() {
  ceftest::Reset();
  app_ = new TestApp(&log_);
  client_ = new TestClient(&log_);
}

void EngineTest::TearDown() {
  // Reset runs while client_ and app_ are still referenced. Dropping them afterwards removes the
  // fixture's own references, so what is still counted below is held by something else.
  ceftest::Reset();
  client_ = nullptr;
  app_ = nullptr;
  EXPECT_EQ(0, ceftest::LiveObjectTotal());
  for (const auto& kv : ceftest::LiveObjects())
    ADD_FAILURE() << "left alive: " << kv.first << " x" << kv.second;
}

void EngineTest::StartEngine() {
  CefMainArgs args(GetModuleHandleW(nullptr));
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  ASSERT_TRUE(CefInitialize(args, settings, app_.get(), nullptr));
  // The renderer side starts on its own thread, so a successful CefInitialize does not yet mean
  // OnWebKitInitialized has run.
  ASSERT_TRUE(ceftest::WaitForWebKitInitialized());
}

int EngineTest::CreateChildBrowser(HWND parent, const std::wstring& url) {
  const int before = ceftest::CreatedBrowserCount();
  CefWindowInfo info;
  RECT rect = {0, 0, 200, 100};
  info.SetAsChild(parent, rect);
  CefBrowserSettings settings;
  EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), url, settings,
                                            nullptr, nullptr));
  // Creation finishes on another thread, so wait for the total to grow by one: with 2 browsers
  // created before, wait for 3.
  EXPECT_TRUE(ceftest::WaitForBrowsersCreated(before + 1));
  std::vector<ceftest::BrowserInfo> browsers = ceftest::Browsers();
  // Takes the last listed browser as the new one, which holds while one browser is created at a
  // time. An empty list gives id 0.
  return browsers.empty() ? 0 : browsers.back().id;
}
