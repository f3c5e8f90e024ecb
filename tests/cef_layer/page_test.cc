// Requests, failed loads, menus, dialogs and titles.
#include "cef_layer_test_support.h"

namespace {

// Header names match without regard to case, and the spelling stored first survives. Setting
// "user-agent" after "User-Agent" leaves one entry under "User-Agent", with the value "mine" when
// overwriting and "theirs" when not.
TEST(RequestTest, SetHeaderByNameOverwriteRules) {
  struct Case {
    const char* what;
    bool overwrite;
    const wchar_t* expected_ua;
  } cases[] = {
      {"overwrite replaces", true, L"mine"},
      {"no overwrite keeps", false, L"theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<CefRequest> request = CefRequest::Create();
    // Nothing is stored yet, so the value goes in even with overwrite false.
    request->SetHeaderByName("User-Agent", "theirs", false);
    request->SetHeaderByName("user-agent", "mine", c.overwrite);
    CefRequest::HeaderMap map;
    request->GetHeaderMap(map);
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ(std::wstring(L"User-Agent"), map.begin()->first.ToWString());
    EXPECT_EQ(std::wstring(c.expected_ua), map.begin()->second.ToWString());
    EXPECT_EQ(std::wstring(c.expected_ua),
              request->GetHeaderByName("USER-AGENT").ToWString());
  }
  EXPECT_TRUE(CefRequest::Create()->GetHeaderByName("missing").empty());
}

// Adds load, menu and display handlers to TestClient. It supplies no handler for script dialogs,
// and the dialog test depends on that.
class LoadMenuClient : public TestClient,
                       public CefLoadHandler,
                       public CefContextMenuHandler,
                       public CefDisplayHandler {
 public:
  // The log is kept a second time because the pointer in TestClient is private.
  explicit LoadMenuClient(EventLog* log) : TestClient(log), log_(log) {}
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return this;
  }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode, const CefString& errorText,
                   const CefString& failedUrl) override {
    log_->Add("OnLoadError", browser->GetIdentifier());
    // "<b>é</b>" as UTF-8, base64.
    frame->LoadURL("data:text/html;charset=utf-8;base64,PGI+w6k8L2I+");
  }
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override {
    log_->Add("OnBeforeContextMenu");
    // Changes the label of an existing entry and adds none, so a menu without Back, such as the
    // one for an editable field, still has no Back afterwards.
    model->SetLabel(MENU_ID_BACK, "Back!");
  }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    log_->Add("OnTitleChange", browser->GetIdentifier(), title.ToString());
  }

 private:
  EventLog* log_;
  IMPLEMENT_REFCOUNTING(LoadMenuClient);
};

class PageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Replaces the plain TestClient made by the base SetUp. This happens before a test starts the
    // engine or creates a browser, so browsers made through CreateChildBrowser report to this
    // client.
    client_ = new LoadMenuClient(&log_);
  }
};

TEST_F(PageTest, RequestHeadersOnTheIOThreadWithOverwrite) {
  // Filled before the engine starts, because OnBeforeResourceLoad reads the list on the IO thread
  // without a lock.
  client_->extra_headers = {{L"X-Extra", L"1"}, {L"user-agent", L"mine"}};
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ceftest::RequestInit wanted;
  wanted.url = L"https://a.example/img.png";
  wanted.resource_type = RT_IMAGE;
  wanted.is_navigation = false;
  wanted.headers = {{L"User-Agent", L"theirs"}, {L"Accept", L"*/*"}};
  ceftest::RequestResult r = ceftest::MakeRequest(id, ceftest::kMainFrame, wanted);
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.on_io_thread);
  EXPECT_TRUE(r.resource_handler_given);
  EXPECT_EQ(RV_CONTINUE, r.result);
  // Accept is untouched, User-Agent changes from "theirs" to "mine" through the lower-case name,
  // and X-Extra is added. The list is compared in name order, not in the order the headers were
  // set.
  const ceftest::HeaderList expected = {
      {L"Accept", L"*/*"}, {L"User-Agent", L"mine"}, {L"X-Extra", L"1"}};
  EXPECT_EQ(expected, r.headers);
  // Checks the thread from the handler's side as well, using the flags the log took inside the
  // callback.
  for (const Event& e : log_.All()) {
    if (e.name == "OnBeforeResourceLoad") {
      EXPECT_TRUE(e.on_io);
    }
  }
}

TEST_F(PageTest, FailedLoadShowsTheDocumentTheHandlerLoaded) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  // The failure is put on a subframe so that the test can tell whether the handler's LoadURL
  // reached the failing frame or the main one. An id of 0 means no frame was added.
  const int64 sub = ceftest::AddSubframe(id, L"side", L"https://s.example/");
  ASSERT_NE(0, sub);
  ASSERT_TRUE(ceftest::FailLoad(id, sub, ERR_NAME_NOT_RESOLVED,
                                L"net::ERR_NAME_NOT_RESOLVED",
                                L"https://s.example/"));
  ceftest::Document doc = ceftest::ShownDocument(id, sub);
  // The bytes C3 A9 must come out as the single character U+00E9, so the charset has to be applied
  // after the base64 step. Reading them as Latin-1 would give two characters.
  EXPECT_EQ(std::wstring(L"<b>\u00e9</b>"), doc.text);
  // Counts the handler's LoadURL. A browser's first page is not counted, which is why the main
  // frame below stays at 0.
  EXPECT_EQ(1, doc.load_count);
  // The main frame keeps its page.
  ceftest::Document main = ceftest::ShownDocument(id, ceftest::kMainFrame);
  EXPECT_EQ(std::wstring(L"https://a.example/"), main.url);
  EXPECT_EQ(0, main.load_count);
  EXPECT_TRUE(log_.All().size() > 0);
}

TEST_F(PageTest, DataUrlBodiesArePercentDecodedFirst) {
  struct Case {
    const wchar_t* url;
    const wchar_t* text;
  } cases[] = {
      {L"data:text/html;charset=utf-8,%3Ch2%3EA%20%26%20B%3C/h2%3E",
       L"<h2>A & B</h2>"},
      // "<p>\u00ff?</p>" as UTF-8, base64 with '+', '/' and '=', as it stands
      // in a URL: escaped (either case of hex digits) or not.
      {L"data:text/html;charset=utf-8;base64,PHA+w78/PC9wPg==",
       L"<p>\u00ff?</p>"},
      {L"data:text/html;charset=utf-8;base64,PHA%2Bw78%2FPC9wPg%3D%3D",
       L"<p>\u00ff?</p>"},
      {L"data:text/html;charset=utf-8;base64,PHA%2bw78%2fPC9wPg%3d%3d",
       L"<p>\u00ff?</p>"},
  };
  // Decoding is the engine's; reach it through a frame load.
  StartEngine();
  ParentWindow parent;
  for (const Case& c : cases) {
    const int id = CreateChildBrowser(parent.hwnd(), c.url);
    EXPECT_EQ(std::wstring(c.text),
              ceftest::ShownDocument(id, ceftest::kMainFrame).text)
        << Narrow(c.url);
  }
}

TEST_F(PageTest, ContextMenuDefaultsAndClientLabels) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ceftest::ContextMenuResult page =
      ceftest::OpenContextMenu(id, ceftest::kMainFrame, CM_TYPEFLAG_PAGE);
  ASSERT_TRUE(page.ran);
  EXPECT_TRUE(page.engine_showed);
  // Back carries the client's label while Forward keeps the engine's default, so the engine filled
  // the model before the client changed it.
  EXPECT_EQ(std::wstring(L"Back!"), page.labels[MENU_ID_BACK]);
  EXPECT_EQ(std::wstring(L"&Forward"), page.labels[MENU_ID_FORWARD]);
  // Absence is tested with count, because operator[] would insert an empty label for a missing
  // command.
  EXPECT_EQ(0u, page.labels.count(MENU_ID_UNDO));
  ceftest::CommandResult pick = ceftest::PickContextMenuCommand(id, MENU_ID_BACK);
  EXPECT_TRUE(pick.ran);
  // LoadMenuClient does not override the menu command callback, so the choice is left to the
  // engine.
  EXPECT_FALSE(pick.handled);

  // The editable flag decides even with the page flag also set: the menu has the edit commands and
  // no Back.
  ceftest::ContextMenuResult edit = ceftest::OpenContextMenu(
      id, ceftest::kMainFrame, CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE);
  EXPECT_EQ(0u, edit.labels.count(MENU_ID_BACK));
  // Relies on the edit command ids being consecutive from undo to select all.
  for (int cmd = MENU_ID_UNDO; cmd <= MENU_ID_SELECT_ALL; ++cmd)
    EXPECT_EQ(1u, edit.labels.count(cmd)) << cmd;
  ceftest::ContextMenuResult sel =
      ceftest::OpenContextMenu(id, ceftest::kMainFrame, CM_TYPEFLAG_SELECTION);
  EXPECT_EQ(std::wstring(L"&Copy"), sel.labels[MENU_ID_COPY]);
}

TEST_F(PageTest, DialogWithoutHandlerIsTheEnginesAndTitleReachesDisplay) {
  StartEngine();
  ParentWindow parent;
  const int id = CreateChildBrowser(parent.hwnd(), L"https://a.example/");
  ceftest::DialogResult d = ceftest::OpenJSDialog(
      id, JSDIALOGTYPE_PROMPT, L"name?", L"bob", L"https://a.example/");
  ASSERT_TRUE(d.ran);
  // The client offers no dialog handler, so the engine has to show the prompt itself.
  EXPECT_FALSE(d.handler_given);
  EXPECT_TRUE(d.engine_showed);
  ASSERT_TRUE(ceftest::SetTitle(id, L"Hello"));
  // Read without a wait, so the title callback must have been logged by the time SetTitle returns.
  // The event is copied out before the temporary vector is destroyed.
  Event e = log_.All().back();
  EXPECT_EQ("OnTitleChange", e.name);
  EXPECT_EQ("Hello", e.detail);
  EXPECT_TRUE(e.on_ui);
}

}  // namespace
