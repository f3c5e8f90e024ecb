// Browsers, process messages and the render side's V8 rules.
#include "cef_layer_test_support.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// Adds a lookup to the engine fixture; the tests reach the engine's threads through ceftest::RunOn
// and read what happened from log_, client_ and app_.
class BrowserTest : public EngineTest {
 protected:
  // The list is read under the client's mutex. The returned reference keeps the browser object
  // alive after the lock is gone; an empty list gives null, which callers have to check.
  CefRefPtr<CefBrowser> FirstBrowser() {
    std::lock_guard<std::mutex> lock(client_->mu);
    return client_->browsers.empty() ? nullptr : client_->browsers.front();
  }
};

TEST_F(BrowserTest, ChildBrowserClosesWhenItsParentGoes) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ASSERT_EQ(1, id);

  HWND child = ceftest::BrowserWindow(id);
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(parent.hwnd(), GetParent(child));
  DWORD ui_thread = 0;
  // RunOn has to finish the lambda before it returns, as the captured local is read on the next
  // line. A window belongs to the thread that created it, so equal ids show that the child was
  // made on the UI thread.
  ASSERT_TRUE(ceftest::RunOn(TID_UI, [&] { ui_thread = GetCurrentThreadId(); }));
  EXPECT_EQ(ui_thread, GetWindowThreadProcessId(child, nullptr));
  CefRefPtr<CefBrowser> browser = FirstBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(child, browser->GetHost()->GetWindowHandle());
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  EXPECT_EQ("https://a.example/", frame->GetURL().ToString());
  EXPECT_TRUE(frame->IsValid());

  parent.Destroy();
  // Wait for the close to complete before reading the log, or the last events could still be
  // missing.
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(id));
  EXPECT_FALSE(IsWindow(child));

  // Only the two close events are collected, so the exact comparison below catches a wrong order
  // as well as a repeated or absent call.
  std::vector<std::string> order;
  for (const Event& e : log_.All()) {
    if (e.name == "DoClose" || e.name == "OnBeforeClose") {
      EXPECT_TRUE(e.on_ui) << e.name;
      order.push_back(e.name);
    }
    if (e.name == "OnContextReleased") {
      EXPECT_TRUE(e.on_renderer);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"DoClose", "OnBeforeClose"}), order);
  EXPECT_EQ(1u, log_.Count("OnContextReleased"));
  // The test still holds references to browser and frame here, so the frame object exists but
  // reports itself invalid, and neither reference may keep the client alive.
  EXPECT_FALSE(frame->IsValid());
  // The engine let the client go.
  EXPECT_TRUE(client_->HasOneRef());
  EXPECT_TRUE(ceftest::Browsers().empty());
}

TEST_F(BrowserTest, MessageIsCopiedWhenItCrossesToTheRenderer) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  CefRefPtr<CefBrowser> browser = FirstBrowser();
  ASSERT_TRUE(browser);

  CefRefPtr<CefProcessMessage> msg = CefProcessMessage::Create("to_render");
  // The explicit length keeps the embedded NUL; without it the string would end after "x". The
  // length of 3 and the full text are checked again on the receiving side.
  const std::wstring text(L"x\0y", 3);
  msg->GetArgumentList()->SetString(0, CefString(text.data(), 3, true));
  msg->GetArgumentList()->SetInt(1, 9);
  browser->GetMainFrame()->SendProcessMessage(PID_RENDERER, msg);
  // The sender keeps its own message; changes after sending do not travel.
  msg->GetArgumentList()->SetInt(1, 10);
  ASSERT_TRUE(ceftest::WaitForMessages(1));

  // These start with values the expectations below reject. An ASSERT inside the lambda leaves only
  // the lambda, so the untouched values also make the test fail in that case.
  bool same = true, read_only = false;
  int value = 0;
  size_t length = 0;
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    ASSERT_EQ(1u, app_->received.size());
    CefRefPtr<CefProcessMessage> got = app_->received[0];
    same = got.get() == msg.get();
    read_only = got->IsReadOnly();
    value = got->GetArgumentList()->GetInt(1);
    length = got->GetArgumentList()->GetString(0).length();
  }));
  EXPECT_FALSE(same);
  EXPECT_TRUE(read_only);
  // 9 was set before sending and 10 after it, so 9 proves that the copy was taken at the send.
  EXPECT_EQ(9, value);
  EXPECT_EQ(3u, length);
  // Relies on the receipt being the last event logged.
  EXPECT_EQ("from browser", log_.All().back().detail);
  EXPECT_TRUE(log_.All().back().on_renderer);

  std::vector<ceftest::MessageRecord> records = ceftest::MessageLog();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(ceftest::MessageRecord::kToRenderer, records[0].direction);
  EXPECT_EQ(id, records[0].browser_id);
  EXPECT_EQ(text, records[0].elements[0].s);
  EXPECT_EQ(ceftest::MessageRecord::kHandled, records[0].delivery);
}

TEST_F(BrowserTest, MessageFromTheRenderReachesTheClientOnUI) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  // V8 contexts may be used only on the renderer thread, so the message is built and sent from
  // there.
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    ASSERT_EQ(1u, app_->contexts.size());
    CefRefPtr<CefV8Context> context = app_->contexts[0];
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("to_browser");
    m->GetArgumentList()->SetString(0, "hello");
    EXPECT_FALSE(context->GetBrowser()->GetHost());  // render side
    context->GetBrowser()->GetFocusedFrame()->SendProcessMessage(PID_BROWSER,
                                                                 m);
  }));
  // The send is asynchronous: wait for the receipt before taking the last event or looking at
  // client_->received.
  ASSERT_TRUE(log_.WaitFor("browser:OnProcessMessageReceived", 1));
  Event e = log_.All().back();
  EXPECT_TRUE(e.on_ui);
  EXPECT_EQ(id, e.browser_id);
  EXPECT_EQ("from renderer", e.detail);
  std::lock_guard<std::mutex> lock(client_->mu);
  EXPECT_EQ("hello", client_->received[0]->GetArgumentList()->GetString(0)
                         .ToString());
}

TEST_F(BrowserTest, MessagesToAClosedBrowserAreDropped) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  // Fetched while the browser is still open; the reference lets the test send through the frame
  // after the close.
  CefRefPtr<CefFrame> frame = FirstBrowser()->GetMainFrame();
  parent.Destroy();
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(id));
  frame->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("late"));
  // A dropped message counts here too, so the wait ends although the renderer never receives
  // anything.
  ASSERT_TRUE(ceftest::WaitForMessages(1));
  EXPECT_EQ(ceftest::MessageRecord::kDropped,
            ceftest::MessageLog().back().delivery);
  EXPECT_EQ(0u, log_.Count("render:OnProcessMessageReceived"));
}

TEST_F(BrowserTest, NullReceiverMeansTheGlobalObjectOfTheEnteredContext) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  // The handler keeps these arguments in order for the next step: 0 is the function cb, 1 the
  // object recv, 2 a string of three characters with a NUL in the middle.
  ceftest::NativeCallResult r = ceftest::CallNative(
      id, ceftest::kMainFrame, L"keep",
      {ceftest::TestValue::Function(L"cb"), ceftest::TestValue::Object(L"recv"),
       ceftest::TestValue::String(std::wstring(L"p\0q", 3))});
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.returned);
  EXPECT_FALSE(r.retval_set);

  CefRefPtr<CefV8Value> unentered;
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    CefV8ValueList& args = app_->handler->last_args;
    ASSERT_EQ(3u, args.size());
    EXPECT_TRUE(args[0]->IsFunction());
    EXPECT_TRUE(args[0]->IsObject());  // functions are objects
    EXPECT_TRUE(args[1]->IsObject());
    EXPECT_EQ(3u, args[2]->GetStringValue().length());
    EXPECT_TRUE(args[1]->GetStringValue().empty());
    // Outside any context nothing runs.
    unentered = args[0]->ExecuteFunction(nullptr, CefV8ValueList());
    CefRefPtr<CefV8Context> context = app_->contexts[0];
    // Enter and Exit must be paired. Both calls between them run in this context: the first has no
    // receiver and gets its global object, the second gets recv.
    ASSERT_TRUE(context->Enter());
    args[0]->ExecuteFunction(nullptr, {CefV8Value::CreateString("a")});
    args[0]->ExecuteFunction(args[1], CefV8ValueList());
    EXPECT_TRUE(context->Exit());
  }));
  EXPECT_FALSE(unentered);
  ASSERT_TRUE(ceftest::WaitForInvocations(L"cb", 2));
  std::vector<ceftest::Invocation> calls = ceftest::Invocations(L"cb");
  // cb was called three times, but the call made outside a context leaves no record, so exactly
  // two remain.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(L"global", calls[0].receiver);
  EXPECT_EQ(id, calls[0].receiver_browser);
  ASSERT_EQ(1u, calls[0].args.size());
  EXPECT_EQ(L"a", calls[0].args[0].str);
  EXPECT_TRUE(calls[0].on_renderer_thread);
  EXPECT_EQ(L"recv", calls[1].receiver);
}

TEST_F(BrowserTest, NavigationInvalidatesTheOldContext) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ceftest::CallNative(id, ceftest::kMainFrame, L"keep",
                      {ceftest::TestValue::Function(L"old")});
  CefRefPtr<CefV8Context> old_context;
  // Keep the first context now, because after the navigation index 0 holds the new one.
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] { old_context = app_->contexts[0]; }));
  ASSERT_TRUE(ceftest::Navigate(id, ceftest::kMainFrame, L"https://b.example/"));
  // Both start as true so that the EXPECT_FALSE checks fail if the lambda does not get as far as
  // setting them.
  bool valid = true, entered = true;
  ASSERT_TRUE(ceftest::RunOn(TID_RENDERER, [&] {
    valid = old_context->IsValid();
    entered = old_context->Enter();
    CefRefPtr<CefV8Context> fresh = app_->contexts[0];
    ASSERT_TRUE(fresh->Enter());
    // The function belongs to the old page. Calling it from the valid new context must still not
    // run it, which the empty invocation list for "old" confirms.
    app_->handler->last_args[0]->ExecuteFunction(nullptr, CefV8ValueList());
    fresh->Exit();
    // Drop the reference on the renderer thread, where V8 objects belong, and not when the test
    // body ends on its own thread.
    old_context = nullptr;
  }));
  EXPECT_FALSE(valid);
  EXPECT_FALSE(entered);
  EXPECT_TRUE(ceftest::Invocations(L"old").empty());
  // One context was created for each of the two pages, and only the first has been released.
  EXPECT_EQ(2u, log_.Count("OnContextCreated"));
  EXPECT_EQ(1u, log_.Count("OnContextReleased"));
}

TEST_F(BrowserTest, ShutdownReleasesTheContextsOfBrowsersStillOpen) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ASSERT_NE(0, ceftest::AddSubframe(id, L"child", L"https://a.example/c"));
  ceftest::PopupResult popup =
      ceftest::OpenPopup(id, ceftest::kMainFrame, L"https://p.example/");
  ASSERT_NE(0, popup.browser_id);
  ASSERT_EQ(3u, log_.Count("OnContextCreated"));

  CefShutdown();
  // As CEF closes them on its way down: each context is released through the
  // application, on the renderer thread, while it is still usable.
  std::vector<int> released;
  for (const Event& e : log_.All()) {
    if (e.name != "OnContextReleased")
      continue;
    EXPECT_TRUE(e.on_renderer);
    EXPECT_EQ("valid", e.detail);
    released.push_back(e.browser_id);
  }
  EXPECT_EQ((std::vector<int>{id, id, popup.browser_id}), released);
  EXPECT_EQ(2u, log_.Count("OnBeforeClose"));
  EXPECT_TRUE(app_->contexts.empty());
}

TEST_F(BrowserTest, PopupUsesTheSameClient) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ceftest::PopupResult popup =
      ceftest::OpenPopup(id, ceftest::kMainFrame, L"https://p.example/");
  ASSERT_TRUE(popup.ran);
  EXPECT_FALSE(popup.cancelled);
  // The opener has id 1, so the popup gets the next one.
  ASSERT_EQ(2, popup.browser_id);
  std::vector<ceftest::BrowserInfo> all = ceftest::Browsers();
  ASSERT_EQ(2u, all.size());
  EXPECT_TRUE(all[1].popup);
  // Unlike the child browser, the popup is a top-level window.
  EXPECT_EQ(nullptr, GetParent(all[1].window));
  // Both creations appear in the one log, which shows that the popup reports to the opener's
  // client.
  EXPECT_EQ(2u, log_.Count("OnAfterCreated"));
  ASSERT_TRUE(ceftest::CloseBrowser(popup.browser_id, false));
  ASSERT_TRUE(ceftest::WaitForBrowserClosed(popup.browser_id));
  EXPECT_EQ(1u, ceftest::Browsers().size());
}

TEST_F(BrowserTest, FailedThreadCheckIsRecorded) {
  // The engine is not started, so this thread is not the UI thread and the check must fail. It is
  // made non-fatal for that one line and restored before the first ASSERT, which could otherwise
  // return early and leave the setting changed for later tests.
  ceftest::SetChecksFatal(false);
  CEF_REQUIRE_UI_THREAD();
  ceftest::SetChecksFatal(true);
  ASSERT_EQ(1u, ceftest::FailedChecks().size());
  EXPECT_NE(std::string::npos,
            ceftest::FailedChecks()[0].find("CefCurrentlyOn(TID_UI)"));
}

}  // namespace
