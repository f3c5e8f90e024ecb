// What the login window's browser client does for its pages, end to end:
// the host's headers on every request, rejected header JSON, context-menu
// labels, menu commands, script dialogs and the load-error page.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cef_test_control.h"
#include "login_test_support.h"
#include "velmora_sdk_ui.h"

namespace logintest {
namespace {

using ceftest::HeaderList;

// Takes the list by value and sorts the copy. Comparing two sorted lists ignores header order but
// still notices a missing, extra or doubled header.
HeaderList Sorted(HeaderList list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Every request carries one Accept header unless the caller says otherwise; passing an empty list
// gives a request with no headers at all.
ceftest::RequestInit Request(const std::wstring& url, cef_resource_type_t type, bool navigation,
                             HeaderList headers = {{L"Accept", L"*/*"}}) {
  ceftest::RequestInit outgoing;
  outgoing.url = url;
  outgoing.resource_type = type;
  outgoing.is_navigation = navigation;
  outgoing.headers = std::move(headers);
  return outgoing;
}

// ---------------------------------------------------------------------------
// Request headers

const wchar_t kHeaderJson[] =
    L"{\"X-Token\": \"t1\", \"X-Count\": 3, // counted\n"
    L" \"X-Ratio\": 0.5, /* empty */ \"X-Empty\": null, \"X-Whole\": 1e3}";

// The text each JSON value is expected to turn into. Null becomes an empty value and does not drop
// the header; the integer 3 stays 3, but 1e3 is read as a floating-point number and comes out as
// 1000.0. The comments inside the JSON must be skipped and not rejected.
const HeaderList kHostHeaders = {{L"X-Count", L"3"},
                                 {L"X-Empty", L""},
                                 {L"X-Ratio", L"0.5"},
                                 {L"X-Token", L"t1"},
                                 {L"X-Whole", L"1000.0"}};

// The assertion leaves only this helper, not the calling test, so one request that fails to run
// does not stop the remaining ones; the label tells which one it was.
void ExpectHostHeaders(const ceftest::RequestResult& r, const char* what) {
  ASSERT_TRUE(r.ran) << what;
  EXPECT_TRUE(r.on_io_thread) << what;
  EXPECT_TRUE(r.resource_handler_given) << what;
  EXPECT_EQ(r.result, RV_CONTINUE) << what;
  HeaderList expected = kHostHeaders;
  // The request's own header has to survive next to the host's five, so six are expected in all.
  expected.push_back({L"Accept", L"*/*"});
  EXPECT_EQ(Sorted(r.headers), Sorted(expected)) << what;
}

TEST_F(LoginTest, TheHostsHeadersGoWithEveryRequestOfTheWindowsBrowsers) {
  RecordingHost& host = NewHost();
  host.header_json = kHeaderJson;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w, L"https://login.example/start"));
  // The sub-frame gets its own id, so requests can be made from it as well; the headers must not
  // depend on which frame asks.
  const int64 subframe =
      ceftest::AddSubframe(w.browser_id, L"inner", L"https://login.example/frame");
  ASSERT_NE(subframe, 0);

  struct Case {
    const char* what;
    int64 frame;
    ceftest::RequestInit request;
  };
  const Case cases[] = {
      {"main document", ceftest::kMainFrame,
       Request(L"https://login.example/start", RT_MAIN_FRAME, true)},
      {"image", ceftest::kMainFrame, Request(L"https://cdn.example/a.png", RT_IMAGE, false)},
      {"script", ceftest::kMainFrame, Request(L"https://cdn.example/a.js", RT_SCRIPT, false)},
      {"script request", ceftest::kMainFrame,
       Request(L"https://api.example/user", RT_XHR, false)},
      {"sub-frame document", subframe,
       Request(L"https://login.example/frame", RT_SUB_FRAME, true)},
      {"sub-frame image", subframe, Request(L"https://cdn.example/b.png", RT_IMAGE, false)},
  };
  // Runs document, image, script and XHR requests on several hosts, since the headers are tied
  // neither to the resource type nor to the address of the login page.
  for (const Case& c : cases)
    ExpectHostHeaders(ceftest::MakeRequest(w.browser_id, c.frame, c.request), c.what);

  // A popup of the page has the same client, so the same headers.
  const ceftest::PopupResult popup =
      ceftest::OpenPopup(w.browser_id, ceftest::kMainFrame, L"https://login.example/popup");
  ASSERT_TRUE(popup.ran);
  ASSERT_FALSE(popup.cancelled);
  ASSERT_NE(popup.browser_id, 0);
  ExpectHostHeaders(ceftest::MakeRequest(popup.browser_id, ceftest::kMainFrame,
                                         Request(L"https://login.example/popup", RT_MAIN_FRAME,
                                                 true)),
                    "popup document");
  ExpectHostHeaders(ceftest::MakeRequest(popup.browser_id, ceftest::kMainFrame,
                                         Request(L"https://api.example/p", RT_XHR, false)),
                    "popup script request");
  // The popup is a browser of its own, so the test closes it here and does not leave it to the
  // login window.
  EXPECT_TRUE(ceftest::CloseBrowser(popup.browser_id, true));
}

TEST_F(LoginTest, AHeaderTheRequestAlreadyCarriesTakesTheHostsValue) {
  RecordingHost& host = NewHost();
  host.header_json = L"{\"X-Token\": \"new\", \"Accept-Language\": \"en-GB\"}";
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const ceftest::RequestResult r = ceftest::MakeRequest(
      w.browser_id, ceftest::kMainFrame,
      Request(L"https://login.example/", RT_MAIN_FRAME, true,
              {{L"X-Token", L"old"}, {L"Accept-Language", L"fr"}, {L"Accept", L"*/*"}}));
  ASSERT_TRUE(r.ran);
  // Three headers go in and three come out: the host's values replace the old ones in place of
  // being added as second entries, and Accept, which the host does not name, keeps its value.
  EXPECT_EQ(Sorted(r.headers), Sorted({{L"Accept", L"*/*"},
                                       {L"Accept-Language", L"en-GB"},
                                       {L"X-Token", L"new"}}));
}

TEST_F(LoginTest, HeadersAreSetInTheMapsOrderSoTheLaterNameWins) {
  // The map holds X-A before x-a (code units); the engine matches header
  // names without regard to case, so the second setting overwrites the first.
  RecordingHost& host = NewHost();
  // The JSON lists the names in the opposite order on purpose. X is 0x58 and x is 0x78, so the map
  // yields X-A first; a result with the value upper would mean that the order of the text had been
  // used.
  host.header_json = L"{\"x-a\": \"lower\", \"X-A\": \"upper\"}";
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const ceftest::RequestResult r = ceftest::MakeRequest(
      w.browser_id, ceftest::kMainFrame, Request(L"https://login.example/", RT_MAIN_FRAME, true, {}));
  ASSERT_TRUE(r.ran);
  // The request starts with no headers, so exactly one entry is left: the spelling comes from the
  // first setting, the value from the second.
  EXPECT_EQ(r.headers, (HeaderList{{L"X-A", L"lower"}}));
}

struct EmptyHeadersCase {
  const char* name;
  const wchar_t* json;
};

void PrintTo(const EmptyHeadersCase& c, std::ostream* os) { *os << c.name; }

class NoExtraHeaders : public LoginTest, public ::testing::WithParamInterface<EmptyHeadersCase> {};

TEST_P(NoExtraHeaders, TheBrowserIsCreatedAndRequestsGoUnchanged) {
  RecordingHost& host = NewHost();
  host.header_json = GetParam().json;
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const HeaderList original = {{L"Accept", L"*/*"}, {L"X-Own", L"1"}};
  const ceftest::RequestResult r = ceftest::MakeRequest(
      w.browser_id, ceftest::kMainFrame,
      Request(L"https://login.example/", RT_MAIN_FRAME, true, original));
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.result, RV_CONTINUE);
  EXPECT_EQ(Sorted(r.headers), Sorted(original));
  // No event was sent to the host, so these texts count as valid input without headers and not as
  // errors that were passed over.
  EXPECT_EQ(host.CountOf(HostEvent::kEvent), 0u);
}

// An empty array is accepted like an empty object, even with blanks around it, while an array with
// an element is among the rejected texts.
INSTANTIATE_TEST_SUITE_P(Texts, NoExtraHeaders,
                         ::testing::Values(EmptyHeadersCase{"NullPointer", nullptr},
                                           EmptyHeadersCase{"JsonNull", L"null"},
                                           EmptyHeadersCase{"EmptyArray", L" [ ] "},
                                           EmptyHeadersCase{"EmptyObject", L"{}"}),
                         [](const ::testing::TestParamInfo<EmptyHeadersCase>& info) {
                           return info.param.name;
                         });

struct RejectedCase {
  const char* name;
  const wchar_t* json;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedHeaders : public LoginTest, public ::testing::WithParamInterface<RejectedCase> {};

// A rejected text costs the window its browser but not its life: the host gets one log event, the
// window stays open, and the close hook still works. The text is therefore read after the window
// and its hook are set up.
TEST_P(RejectedHeaders, AreReportedOnTheDialogThreadAndLeaveTheWindowEmptyUntilClosed) {
  RecordingHost& host = NewHost();
  host.header_json = GetParam().json;
  LoginWindow w;
  ASSERT_TRUE(OpenWithoutBrowser(host, &w));

  const std::vector<HostEvent> events = host.EventsOf(HostEvent::kEvent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, L"log");
  EXPECT_EQ(events[0].data, L"BrowserDlg::CreateCefBrowser exception");
  // The expected thread is asked from the window while it still exists; the close event is later
  // compared with the thread recorded in this event.
  EXPECT_EQ(events[0].thread, GetWindowThreadProcessId(w.dialog, nullptr));
  EXPECT_NE(events[0].thread, GetCurrentThreadId());

  // The window stays, without a browser, until it is closed.
  ASSERT_TRUE(DrainPostedMessages(w.dialog));
  // Gives the engine time to finish pending work, so that a browser created late would show up in
  // the counts below.
  ASSERT_TRUE(ceftest::Flush());
  EXPECT_TRUE(IsWindow(w.dialog));
  EXPECT_EQ(ceftest::CreatedBrowserCount(), 0);
  EXPECT_TRUE(ceftest::Browsers().empty());
  EXPECT_FALSE(host.closed());
  ASSERT_NE(host.close_function, nullptr);
  ASSERT_TRUE(host.CallClose(L"close"));
  ASSERT_TRUE(host.WaitForClose());
  EXPECT_EQ(host.EventsOf(HostEvent::kClose)[0].thread, events[0].thread);
  // Counted again after the close, so a second report during the teardown would be noticed.
  EXPECT_EQ(host.CountOf(HostEvent::kEvent), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RejectedHeaders,
    ::testing::Values(RejectedCase{"NotJson", L"{\"X-A\": "},
                      RejectedCase{"ZeroCharacters", L""},
                      RejectedCase{"TrailingGarbage", L"{\"X-A\": \"1\"} x"},
                      RejectedCase{"BooleanMember", L"{\"X-A\": true}"},
                      RejectedCase{"ArrayMember", L"{\"X-A\": [\"1\"]}"},
                      RejectedCase{"ObjectMember", L"{\"X-A\": {}}"},
                      RejectedCase{"NonEmptyArray", L"[\"1\"]"},
                      RejectedCase{"SingleString", L"\"X-A\""},
                      RejectedCase{"SingleNumber", L"42"},
                      RejectedCase{"LoneSurrogate", L"{\"X-A\": \"a\xD800" L"b\"}"}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Context menu

const std::wstring kBack = L"\u540e\u9000";
// Holds every labelled item of the engine's editing menu, so this one map serves both as the
// expected translations and as the expected whole menu.
const std::map<int, std::wstring> kEditingLabels = {
    {MENU_ID_UNDO, L"\u64a4\u9500"},  {MENU_ID_REDO, L"\u91cd\u505a"},
    {MENU_ID_CUT, L"\u526a\u5207"},   {MENU_ID_COPY, L"\u590d\u5236"},
    {MENU_ID_PASTE, L"\u7c98\u8d34"}, {MENU_ID_DELETE, L"\u5220\u9664"},
    {MENU_ID_SELECT_ALL, L"\u5168\u9009"}};
// The engine's own labels of its default menus.
const std::map<int, std::wstring> kPageMenu = {{MENU_ID_BACK, L"&Back"},
                                               {MENU_ID_FORWARD, L"&Forward"},
                                               {MENU_ID_RELOAD, L"Re&load"},
                                               {MENU_ID_PRINT, L"&Print..."},
                                               {MENU_ID_VIEW_SOURCE, L"View s&ource"}};

// Works on a copy, so kPageMenu keeps the engine's labels for the cases where nothing is
// translated. Back is the only page item that changes; Forward, Reload and the rest stay as the
// engine named them.
std::map<int, std::wstring> PageMenuWithBack() {
  std::map<int, std::wstring> m = kPageMenu;
  m[MENU_ID_BACK] = kBack;
  return m;
}

struct MenuCase {
  const char* name;
  int type_flags;
  std::map<int, std::wstring> labels;  // the whole menu afterwards
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class ContextMenuLabels : public LoginTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenuLabels, OnlyTheTableItemsAreRelabelled) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  // The edit flags allow copy and paste only, which gives the menu both enabled and disabled items
  // and lets the checks below notice a client that touches that state.
  const ceftest::ContextMenuResult r =
      ceftest::OpenContextMenu(w.browser_id, ceftest::kMainFrame, GetParam().type_flags,
                               CM_EDITFLAG_CAN_COPY | CM_EDITFLAG_CAN_PASTE);
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.handler_given);
  EXPECT_FALSE(r.client_ran_menu);
  EXPECT_TRUE(r.engine_showed);
  EXPECT_EQ(r.labels, GetParam().labels);
  // No item added, removed or reordered.
  EXPECT_EQ(r.items.size() - std::count_if(r.items.begin(), r.items.end(),
                                           [](const ceftest::MenuItem& i) {
                                             // Separators carry no label and are missing from the
                                             // label map, so they are taken off the item count
                                             // before the two are compared.
                                             return i.type == MENUITEMTYPE_SEPARATOR;
                                           }),
            GetParam().labels.size());
  for (const ceftest::MenuItem& item : r.items) {
    // Back and Forward are expected to be disabled, so a new label on Back must not switch it on
    // as a side effect.
    if (item.command_id == MENU_ID_BACK || item.command_id == MENU_ID_FORWARD) {
      EXPECT_FALSE(item.enabled) << "the engine's enabled state changed";
    }
    if (item.command_id == MENU_ID_COPY) {
      EXPECT_TRUE(item.enabled);
    }
  }
}

// The page bit decides about Back and the editable bit about the editing items, independently of
// each other. SelectionOnly shows the difference: its menu has a Copy item too, but without the
// editable bit it keeps the engine's label.
INSTANTIATE_TEST_SUITE_P(
    Flags, ContextMenuLabels,
    ::testing::Values(MenuCase{"PageOnly", CM_TYPEFLAG_PAGE, PageMenuWithBack()},
                      // Another flag bit does not count as the page bit.
                      MenuCase{"FrameOnly", CM_TYPEFLAG_FRAME, kPageMenu},
                      MenuCase{"Editable", CM_TYPEFLAG_EDITABLE, kEditingLabels},
                      // Back is attempted too; the editing menu has none.
                      MenuCase{"PageAndEditable", CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE,
                               kEditingLabels},
                      MenuCase{"SelectionAndEditable",
                               CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE, kEditingLabels},
                      MenuCase{"SelectionOnly", CM_TYPEFLAG_SELECTION,
                               {{MENU_ID_COPY, L"&Copy"}}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

TEST_F(LoginTest, EveryMenuCommandIsLeftToTheEngine) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  struct Menu {
    int flags;
    std::vector<int> commands;
  };
  const Menu menus[] = {
      {CM_TYPEFLAG_PAGE, {MENU_ID_BACK, MENU_ID_FORWARD, MENU_ID_RELOAD, MENU_ID_VIEW_SOURCE}},
      {CM_TYPEFLAG_EDITABLE,
       {MENU_ID_UNDO, MENU_ID_COPY, MENU_ID_PASTE, MENU_ID_SELECT_ALL, MENU_ID_USER_FIRST, 9999}},
  };
  for (const Menu& m : menus) {
    for (int command : m.commands) {
      // The menu is opened anew for each command, so that each pick has an open menu of its own.
      ASSERT_TRUE(ceftest::OpenContextMenu(w.browser_id, ceftest::kMainFrame, m.flags).ran);
      const ceftest::CommandResult r = ceftest::PickContextMenuCommand(w.browser_id, command);
      ASSERT_TRUE(r.ran) << command;
      EXPECT_FALSE(r.handled) << command;
    }
  }
}

// ---------------------------------------------------------------------------
// Script dialogs

TEST_F(LoginTest, ScriptDialogsAreLeftToTheEngine) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const cef_jsdialog_type_t types[] = {JSDIALOGTYPE_ALERT, JSDIALOGTYPE_CONFIRM,
                                       JSDIALOGTYPE_PROMPT};
  for (cef_jsdialog_type_t type : types) {
    const ceftest::DialogResult r = ceftest::OpenJSDialog(w.browser_id, type, L"Sure?", L"yes",
                                                          L"https://login.example/");
    ASSERT_TRUE(r.ran) << type;
    EXPECT_TRUE(r.handler_given) << type;
    // Not handled means that the engine shows its own dialog, which the check on engine_showed
    // confirms from the other side.
    EXPECT_FALSE(r.handled) << type;
    // Returning unhandled is not enough by itself: with this flag set, CEF would drop the message
    // without showing any dialog.
    EXPECT_FALSE(r.suppress_message) << type;
    EXPECT_TRUE(r.engine_showed) << type;
    // Continuing the callback belongs to a client that handles the dialog itself; doing so here
    // would answer the script while the engine's dialog is still coming.
    EXPECT_FALSE(r.callback_continued) << type;
  }
}

// ---------------------------------------------------------------------------
// Load errors

std::wstring ErrorPage(const std::wstring& url, const std::wstring& text, int code) {
  // Expects address and text already escaped and puts them in as they are, so the table spells out
  // the escaped forms and the helper does not repeat the escaping under test. For u, odd and 7 the
  // sentence reads: Failed to load URL u with error odd (7).
  return L"<html><body bgcolor=\"white\"><h2>Failed to load URL " + url + L" with error " +
         text + L" (" + std::to_wstring(code) + L").</h2></body></html>";
}

struct LoadErrorCase {
  const char* name;
  bool subframe;
  int code;
  // This and the address are the raw strings handed to the failing load; the two shown fields are
  // what must appear in the page.
  const wchar_t* text;
  const wchar_t* url;
  // The page's URL and text as they stand escaped.
  const wchar_t* shown_text;
  const wchar_t* shown_url;
};

void PrintTo(const LoadErrorCase& c, std::ostream* os) { *os << c.name; }

class LoadErrorPage : public LoginTest, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrorPage, TheFailedFrameShowsTheEscapedPage) {
  const LoadErrorCase& c = GetParam();
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  int64 failed = ceftest::kMainFrame;
  if (c.subframe) {
    failed = ceftest::AddSubframe(w.browser_id, L"inner", L"https://login.example/frame");
    ASSERT_NE(failed, 0);
  }
  const int64 other = c.subframe ? ceftest::kMainFrame : 0;
  const ceftest::Document otherBefore =
      c.subframe ? ceftest::ShownDocument(w.browser_id, other) : ceftest::Document();
  const ceftest::Document before = ceftest::ShownDocument(w.browser_id, failed);
  ASSERT_TRUE(before.found);

  ASSERT_TRUE(ceftest::FailLoad(w.browser_id, failed, c.code, c.text, c.url));
  const ceftest::Document after = ceftest::ShownDocument(w.browser_id, failed);
  ASSERT_TRUE(after.found);
  EXPECT_EQ(after.load_count, before.load_count + 1);
  // It stands under a base64 data: URL with its charset named. The body's
  // '+', '/' and '=' may stand as they are or escaped; what counts is the
  // page the URL decodes to, which the engine shows.
  const std::wstring prefix = L"data:text/html;charset=utf-8;base64,";
  ASSERT_EQ(after.url.compare(0, prefix.size(), prefix), 0);
  const std::wstring expected = ErrorPage(c.shown_url, c.shown_text, c.code);
  EXPECT_EQ(after.text, expected);
  const std::wstring tail = L" (" + std::to_wstring(c.code) + L").</h2></body></html>";
  ASSERT_GE(after.text.size(), tail.size());
  EXPECT_EQ(after.text.substr(after.text.size() - tail.size()), tail);

  if (c.subframe) {
    // The main frame keeps its page.
    const ceftest::Document otherAfter = ceftest::ShownDocument(w.browser_id, other);
    EXPECT_EQ(otherAfter.load_count, otherBefore.load_count);
    EXPECT_EQ(otherAfter.url, otherBefore.url);
    EXPECT_EQ(otherAfter.text, otherBefore.text);
  }
}

// In the escaping rows each special character becomes one entity and the entities are not escaped
// again: a less-than sign gives &lt; and not &amp;lt;, which requires ampersands to be replaced
// before the others or all in one pass. Non-ASCII characters pass through unchanged, and empty
// strings leave their place in the sentence empty.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadErrorPage,
    ::testing::Values(
        LoadErrorCase{"NameNotResolved", false, -105, L"net::ERR_NAME_NOT_RESOLVED",
                      L"https://nowhere.example/", L"net::ERR_NAME_NOT_RESOLVED",
                      L"https://nowhere.example/"},
        LoadErrorCase{"SubFrame", true, -106, L"net::ERR_INTERNET_DISCONNECTED",
                      L"https://login.example/frame", L"net::ERR_INTERNET_DISCONNECTED",
                      L"https://login.example/frame"},
        LoadErrorCase{"EscapedUrlAndText", false, -105, L"<b>\"bad\" & 'worse'</b>",
                      L"https://x.example/?a=1&b=<script>alert('x')</script>\"",
                      L"&lt;b&gt;&quot;bad&quot; &amp; &#39;worse&#39;&lt;/b&gt;",
                      L"https://x.example/?a=1&amp;b=&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;"},
        LoadErrorCase{"EscapedInSubFrame", true, -2, L"a<b", L"https://x.example/'", L"a&lt;b",
                      L"https://x.example/&#39;"},
        LoadErrorCase{"EmptyText", false, -105, L"", L"https://x.example/", L"",
                      L"https://x.example/"},
        LoadErrorCase{"EmptyUrl", false, -300, L"net::ERR_INVALID_URL", L"",
                      L"net::ERR_INVALID_URL", L""},
        LoadErrorCase{"NonAsciiText", false, -7, L"\u8d85\u65f6", L"https://x.example/\u00e9",
                      L"\u8d85\u65f6", L"https://x.example/\u00e9"},
        LoadErrorCase{"PositiveCode", false, 7, L"odd", L"https://x.example/", L"odd",
                      L"https://x.example/"}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& info) { return info.param.name; });

TEST_F(LoginTest, AnEmptyErrorTextLeavesTwoBlanksBeforeTheCode) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  ASSERT_TRUE(ceftest::FailLoad(w.browser_id, ceftest::kMainFrame, -105, L"", L"u"));
  const std::wstring text = ceftest::ShownDocument(w.browser_id, ceftest::kMainFrame).text;
  // One blank ends the words before the error text and another comes before the bracket, so both
  // remain when the text is empty. The sentence is written out here without ErrorPage, so a slip
  // in that helper cannot hide a change.
  EXPECT_NE(text.find(L"Failed to load URL u with error  (-105).</h2>"), std::wstring::npos)
      << std::string(text.begin(), text.end());
}

TEST_F(LoginTest, AnAbortedLoadGetsNoPageInAnyFrame) {
  RecordingHost& host = NewHost();
  LoginWindow w;
  ASSERT_TRUE(Open(host, &w));
  const int64 subframe =
      ceftest::AddSubframe(w.browser_id, L"inner", L"https://login.example/frame");
  ASSERT_NE(subframe, 0);
  // Both kinds of frame are tried, since the exception for aborted loads must not hang on the main
  // frame.
  for (int64 frame : {ceftest::kMainFrame, subframe}) {
    const ceftest::Document before = ceftest::ShownDocument(w.browser_id, frame);
    // Code -3 is net::ERR_ABORTED, which also arises when a new navigation replaces one still
    // running. An error page at that point would push aside the page the user is going to.
    ASSERT_TRUE(ceftest::FailLoad(w.browser_id, frame, -3, L"net::ERR_ABORTED",
                                  L"https://login.example/next"));
    const ceftest::Document after = ceftest::ShownDocument(w.browser_id, frame);
    // An unchanged load count also rules out a reload of the same page, which address and text
    // alone would not reveal.
    EXPECT_EQ(after.load_count, before.load_count);
    EXPECT_EQ(after.url, before.url);
    EXPECT_EQ(after.text, before.text);
  }
}

}  // namespace
}  // namespace logintest
