// Shared fixture of the engine layer tests: an application and a client that
// record what the engine calls and on which thread.
#ifndef TESTS_CEF_LAYER_CEF_LAYER_TEST_SUPPORT_H_
#define TESTS_CEF_LAYER_CEF_LAYER_TEST_SUPPORT_H_

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_v8.h"

// One call the engine made into the test's objects.
struct Event {
  std::string name;
  bool on_ui = false;
  bool on_io = false;
  bool on_renderer = false;
  int browser_id = 0;
  std::string detail;
};

class EventLog {
 public:
  void Add(const std::string& name, int browser_id = 0,
           const std::string& detail = std::string());
  std::vector<Event> All();
  std::vector<std::string> Names();
  bool WaitFor(const std::string& name, size_t count, DWORD timeout_ms = 5000);
  size_t Count(const std::string& name);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// Native handler of the test's own script extension.
class TestV8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  // Set by Execute: the arguments of the last call.
  CefV8ValueList last_args;

  IMPLEMENT_REFCOUNTING(TestV8Handler);
};

class TestApp : public CefApp,
                public CefBrowserProcessHandler,
                public CefRenderProcessHandler {
 public:
  explicit TestApp(EventLog* log) : log_(log) {}

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override;
  void OnWebKitInitialized() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  CefRefPtr<TestV8Handler> handler = new TestV8Handler();
  // Renderer thread only.
  std::vector<CefRefPtr<CefV8Context>> contexts;
  std::vector<CefRefPtr<CefProcessMessage>> received;

 private:
  EventLog* log_;
  IMPLEMENT_REFCOUNTING(TestApp);
};

class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefRequestHandler,
                   public CefResourceRequestHandler {
 public:
  explicit TestClient(EventLog* log) : log_(log) {}

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request, bool is_navigation, bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    return this;
  }
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback)
      override;

  // Written before the client reaches the engine.
  std::vector<std::pair<std::wstring, std::wstring>> extra_headers;
  bool overwrite = true;

  std::mutex mu;
  std::vector<CefRefPtr<CefBrowser>> browsers;
  std::vector<CefRefPtr<CefProcessMessage>> received;


 private:
  EventLog* log_;
  IMPLEMENT_REFCOUNTING(TestClient);
};

// A top-level window made and pumped by a thread of its own, like the
// library's dialog thread.
class ParentWindow {
 public:
  ParentWindow();
  ~ParentWindow();
  HWND hwnd() const { return hwnd_; }
  DWORD thread_id() const { return thread_id_; }
  // Destroys the window on its own thread and waits for that.
  void Destroy();

 private:
  static DWORD WINAPI ThreadMain(LPVOID param);
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HANDLE ready_ = nullptr;
  HWND hwnd_ = nullptr;
};

// Starts the engine with a TestApp before each test; shuts it down after.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartEngine();
  // Creates a browser as a child of |parent| and waits for it.
  int CreateChildBrowser(HWND parent, const std::wstring& url);

  EventLog log_;
  CefRefPtr<TestApp> app_;
  CefRefPtr<TestClient> client_;
};

std::string Narrow(const std::wstring& s);

#endif  // TESTS_CEF_LAYER_CEF_LAYER_TEST_SUPPORT_H_
