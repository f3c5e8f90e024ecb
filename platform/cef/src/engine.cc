// Process model: CefExecuteProcess, CefInitialize / CefShutdown, the command
// line, and the start-up half of the test control.
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>

#include <atomic>

#include "engine.h"
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"

namespace cefimpl {

namespace {

// Starts and stops the engine and plays the helper process, keeping its state in the one Engine
// that E() returns. CefInitialize resets the per-run state, lets the app see its command line and
// schemes, starts three threads and posts the first callbacks to them; ShutdownEngine undoes this
// in an order that keeps each thread alive until its own clean-up has run. CefExecuteProcess does
// its work on the calling thread and writes its progress through Report. State in Engine is
// guarded by its non-recursive mutex, so calls into the app and waits on other threads are made
// with that lock released. The ceftest functions read and reset the same state.
std::mutex g_live_mu;
// Allocated by the first AddLive and not freed, so objects made or destroyed outside the run of
// main still find a usable map. Guarded by g_live_mu.
std::map<std::string, int>* g_live = nullptr;
std::atomic<bool> g_checks_fatal(true);
// An empty path turns Report into a no-op. CefExecuteProcess sets it from a switch and clears it
// before returning.
std::wstring g_report_path;  // helper process only

// Folds ASCII A to Z only, whatever the locale is; other letters keep their case. The parameter is
// a copy, so the caller's string is unchanged.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) {
    if (c >= L'A' && c <= L'Z')
      c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return s;
}

// Switches and arguments of a command line, parsed as Chromium does on
// Windows: "--name=value" or "--name", names compared in lower case.
struct ParsedCommandLine {
  std::wstring program;
  // Kept in order of first appearance. Names are stored in lower case without the dashes, and each
  // occurs once: callers of Set fold the name, and Set replaces an existing entry.
  std::vector<std::pair<std::wstring, std::wstring>> switches;
  std::vector<std::wstring> arguments;

  void Parse(const std::wstring& text) {
    program.clear();
    switches.clear();
    arguments.clear();
    // CommandLineToArgvW returns the path of the current executable for an empty string, so
    // without this test an empty text would produce a program name.
    if (text.empty())
      return;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(text.c_str(), &argc);
    if (!argv)
      return;
    for (int i = 0; i < argc; ++i) {
      std::wstring arg = argv[i];
      if (i == 0) {
        program = arg;
        continue;
      }
      AddArg(arg);
    }
    // The pointers and the strings they point to share one block, so a single LocalFree releases
    // both. The strings were copied into std::wstring before this.
    LocalFree(argv);
  }

  // Splits at the first '=' only and folds just the name: "--Mode=A=b" is stored as name "mode"
  // with value "A=b". A bare "--" fails the length test and is kept as an ordinary argument.
  void AddArg(const std::wstring& arg) {
    if (arg.size() > 2 && arg[0] == L'-' && arg[1] == L'-') {
      std::wstring body = arg.substr(2);
      size_t eq = body.find(L'=');
      if (eq == std::wstring::npos)
        Set(Lower(body), L"");
      else
        Set(Lower(body.substr(0, eq)), body.substr(eq + 1));
    } else {
      arguments.push_back(arg);
    }
  }

  // A repeated switch takes the last value but keeps its first position, so "--a=1 --b --a=2"
  // yields a=2 followed by b. The name must already be in lower case, because the comparison here
  // is exact.
  void Set(const std::wstring& name, const std::wstring& value) {
    for (auto& s : switches) {
      if (s.first == name) {
        s.second = value;
        return;
      }
    }
    switches.push_back(std::make_pair(name, value));
  }

  bool Has(const std::wstring& name) const {
    for (const auto& s : switches) {
      if (s.first == Lower(name))
        return true;
    }
    return false;
  }

  // Returns an empty string both for a missing switch and for one given without a value; Has tells
  // the two apart.
  std::wstring Value(const std::wstring& name) const {
    for (const auto& s : switches) {
      if (s.first == Lower(name))
        return s.second;
    }
    return std::wstring();
  }

  // Writes the program, then the switches, then the arguments, so the original mixing is not kept:
  // "a.exe page --x=1" comes back as "a.exe --x=1 page".
  std::wstring ToString() const {
    std::wstring out = Quote(program);
    for (const auto& s : switches) {
      out += L" --" + s.first;
      if (!s.second.empty())
        out += L"=" + Quote(s.second);
    }
    for (const auto& a : arguments)
      out += L" " + Quote(a);
    return out;
  }

  // Adds quotes only when the text is empty or contains a space, tab or quote. The empty case
  // matters for the program: its pair of quotes keeps the first position filled when the text is
  // parsed again.
  static std::wstring Quote(const std::wstring& s) {
    if (s.find_first_of(L" \t\"") == std::wstring::npos && !s.empty())
      return s;
    return L"\"" + s + L"\"";
  }
};

// A command line handed to the app. On a read-only object the changing methods return silently
// without effect, so a caller that must know has to ask IsReadOnly first.
class CommandLineImpl : public CefCommandLine {
 public:
  explicit CommandLineImpl(bool read_only)
      : read_only_(read_only), live_("CefCommandLine") {}

  // Gives direct access that bypasses read_only_. ProcessCommandLine depends on this to fill an
  // object that is already read-only.
  ParsedCommandLine& parsed() { return parsed_; }

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }
  // The copy is writable even when its source is read-only, and later changes to either do not
  // reach the other.
  CefRefPtr<CefCommandLine> Copy() override {
    CommandLineImpl* copy = new CommandLineImpl(false);
    copy->parsed_ = parsed_;
    return copy;
  }
  void InitFromArgv(int argc, const char* const* argv) override {
    if (read_only_)
      return;
    parsed_ = ParsedCommandLine();
    for (int i = 0; i < argc; ++i) {
      std::wstring arg = Utf8ToWide(argv[i] ? argv[i] : "");
      if (i == 0)
        parsed_.program = arg;
      else
        parsed_.AddArg(arg);
    }
  }
  void InitFromString(const CefString& command_line) override {
    if (!read_only_)
      parsed_.Parse(command_line.ToWString());
  }
  void Reset() override {
    if (!read_only_)
      parsed_ = ParsedCommandLine();
  }
  void GetArgv(std::vector<CefString>& argv) override {
    argv.clear();
    argv.push_back(parsed_.program);
    for (const auto& s : parsed_.switches)
      argv.push_back(L"--" + s.first +
                     (s.second.empty() ? L"" : L"=" + s.second));
    for (const auto& a : parsed_.arguments)
      argv.push_back(a);
  }
  CefString GetCommandLineString() override { return parsed_.ToString(); }
  CefString GetProgram() override { return parsed_.program; }
  void SetProgram(const CefString& program) override {
    if (!read_only_)
      parsed_.program = program.ToWString();
  }
  bool HasSwitches() override { return !parsed_.switches.empty(); }
  bool HasSwitch(const CefString& name) override {
    return parsed_.Has(name.ToWString());
  }
  CefString GetSwitchValue(const CefString& name) override {
    return parsed_.Value(name.ToWString());
  }
  void GetSwitches(SwitchMap& switches) override {
    switches.clear();
    for (const auto& s : parsed_.switches)
      switches.insert(std::make_pair(CefString(s.first), CefString(s.second)));
  }
  void AppendSwitch(const CefString& name) override {
    if (!read_only_)
      parsed_.Set(Lower(name.ToWString()), L"");
  }
  void AppendSwitchWithValue(const CefString& name,
                             const CefString& value) override {
    if (!read_only_)
      parsed_.Set(Lower(name.ToWString()), value.ToWString());
  }
  bool HasArguments() override { return !parsed_.arguments.empty(); }
  void GetArguments(ArgumentList& arguments) override {
    arguments.clear();
    for (const auto& a : parsed_.arguments)
      arguments.push_back(a);
  }
  void AppendArgument(const CefString& argument) override {
    if (!read_only_)
      parsed_.arguments.push_back(argument.ToWString());
  }
  void PrependWrapper(const CefString& wrapper) override {
    if (read_only_)
      return;
    ParsedCommandLine w;
    // Parse takes the first word as the program, so a dummy "x" is put in front to make the
    // wrapper's own first word an argument. Wrapping "app.exe page" with "wrap one" gives program
    // "wrap" and arguments "one", "app.exe", "page". A blank wrapper leaves no arguments and
    // changes nothing.
    w.Parse(L"x " + wrapper.ToWString());
    if (w.arguments.empty())
      return;
    std::vector<std::wstring> args(w.arguments.begin() + 1, w.arguments.end());
    args.push_back(parsed_.program);
    args.insert(args.end(), parsed_.arguments.begin(), parsed_.arguments.end());
    parsed_.program = w.arguments[0];
    parsed_.arguments = args;
  }

 private:
  bool read_only_;
  ParsedCommandLine parsed_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

CefRefPtr<CommandLineImpl> ProcessCommandLine(bool read_only) {
  CefRefPtr<CommandLineImpl> cl = new CommandLineImpl(read_only);
  cl->parsed().Parse(GetCommandLineW());
  return cl;
}

// Lives only for the duration of OnRegisterCustomSchemes.
class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  // Accepts every non-empty name and stores nothing; the options do not affect the result.
  bool AddCustomScheme(const CefString& scheme_name, int options) override {
    return !scheme_name.empty();
  }
};

void RecordSettings(const CefMainArgs& args,
                    const CefSettings& s,
                    bool app_given) {
  ceftest::SettingsRecord r;
  r.received = true;
  r.main_args_instance = args.instance;
  r.app_given = app_given;
  // Copies by the stored length, and a null pointer becomes an empty string. The record therefore
  // owns its text and does not depend on the caller's settings staying alive.
  auto str = [](const cef_string_t& v) {
    return v.str ? std::wstring(v.str, v.length) : std::wstring();
  };
  r.size = s.size;
  r.no_sandbox = s.no_sandbox;
  r.browser_subprocess_path = str(s.browser_subprocess_path);
  r.framework_dir_path = str(s.framework_dir_path);
  r.main_bundle_path = str(s.main_bundle_path);
  r.chrome_runtime = s.chrome_runtime;
  r.multi_threaded_message_loop = s.multi_threaded_message_loop;
  r.external_message_pump = s.external_message_pump;
  r.windowless_rendering_enabled = s.windowless_rendering_enabled;
  r.command_line_args_disabled = s.command_line_args_disabled;
  r.cache_path = str(s.cache_path);
  r.root_cache_path = str(s.root_cache_path);
  r.user_data_path = str(s.user_data_path);
  r.persist_session_cookies = s.persist_session_cookies;
  r.persist_user_preferences = s.persist_user_preferences;
  r.user_agent = str(s.user_agent);
  r.product_version = str(s.product_version);
  r.locale = str(s.locale);
  r.log_file = str(s.log_file);
  r.log_severity = s.log_severity;
  r.javascript_flags = str(s.javascript_flags);
  r.resources_dir_path = str(s.resources_dir_path);
  r.locales_dir_path = str(s.locales_dir_path);
  r.pack_loading_disabled = s.pack_loading_disabled;
  r.remote_debugging_port = s.remote_debugging_port;
  r.uncaught_exception_stack_size = s.uncaught_exception_stack_size;
  r.ignore_certificate_errors = s.ignore_certificate_errors;
  r.background_color = s.background_color;
  r.accept_language_list = str(s.accept_language_list);
  r.application_client_id_for_file_scanning =
      str(s.application_client_id_for_file_scanning);

  std::vector<std::string>& d = r.non_default_fields;
// Both macros push the field's own name as text, so no_sandbox = 1 adds "no_sandbox". The test is
// against zero or zero length: a field explicitly set to 0 or to an empty string is not listed.
#define CHECK_INT(f) \
  if (s.f != 0)      \
  d.push_back(#f)
#define CHECK_STR(f) \
  if (s.f.length != 0) \
  d.push_back(#f)
  if (s.size != sizeof(cef_settings_t))
    d.push_back("size");
  CHECK_INT(no_sandbox);
  CHECK_STR(browser_subprocess_path);
  CHECK_STR(framework_dir_path);
  CHECK_STR(main_bundle_path);
  CHECK_INT(chrome_runtime);
  CHECK_INT(multi_threaded_message_loop);
  CHECK_INT(external_message_pump);
  CHECK_INT(windowless_rendering_enabled);
  CHECK_INT(command_line_args_disabled);
  CHECK_STR(cache_path);
  CHECK_STR(root_cache_path);
  CHECK_STR(user_data_path);
  CHECK_INT(persist_session_cookies);
  CHECK_INT(persist_user_preferences);
  CHECK_STR(user_agent);
  CHECK_STR(product_version);
  CHECK_STR(locale);
  CHECK_STR(log_file);
  CHECK_INT(log_severity);
  CHECK_STR(javascript_flags);
  CHECK_STR(resources_dir_path);
  CHECK_STR(locales_dir_path);
  CHECK_INT(pack_loading_disabled);
  CHECK_INT(remote_debugging_port);
  CHECK_INT(uncaught_exception_stack_size);
  CHECK_INT(ignore_certificate_errors);
  CHECK_INT(background_color);
  CHECK_STR(accept_language_list);
  CHECK_STR(application_client_id_for_file_scanning);
#undef CHECK_INT
#undef CHECK_STR

  // The record is built completely before the lock is taken, so LastSettings sees either the
  // previous record or the whole new one.
  std::lock_guard<std::mutex> lock(E().mu);
  E().settings = r;
}

// Runs on the renderer thread. The handler is called before the lock is taken because it can lead
// back to functions that lock the same mutex, such as RecordExtension. The flag is set afterwards,
// so a waiter is released only once the handler has returned.
void RunWebKitInitialized() {
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  if (handler)
    handler->OnWebKitInitialized();
  std::lock_guard<std::mutex> lock(E().mu);
  E().webkit_initialized = true;
  E().counts.webkit_initialized++;
  E().cv.notify_all();
}

void RunContextInitialized() {
  CefRefPtr<CefApp> app = CurrentApp();
  CefRefPtr<CefBrowserProcessHandler> handler =
      app ? app->GetBrowserProcessHandler() : nullptr;
  if (handler)
    handler->OnContextInitialized();
  std::lock_guard<std::mutex> lock(E().mu);
  E().counts.context_initialized++;
}

void ShutdownEngine() {
  {
    std::lock_guard<std::mutex> lock(E().mu);
    if (!E().running)
      return;
  }
  Engine& e = E();
  // Browsers still open are closed as the engine would on its way down.
  RunAndWait(TID_UI, [] { CloseAllBrowsersOnUI(); }, 30000);
  RunAndWait(TID_RENDERER, [] { ReleaseAllV8State(); }, 30000);
  e.renderer->Stop();
  e.io->Stop();
  RunAndWait(TID_UI, [] { UnregisterWindowClass(); }, 30000);
  e.ui->Stop();

  CefRefPtr<CefApp> app;
  std::vector<std::shared_ptr<BrowserCore>> browsers;
  std::vector<ceftest::ExtensionRecord> extensions;
  {
    std::lock_guard<std::mutex> lock(e.mu);
    app.swap(e.app);
    browsers.swap(e.browsers);
    // Registered handlers are the renderer's; it has gone.
    for (auto& ext : e.extensions)
      ext.handler = nullptr;
    e.running = false;
    e.init_thread = 0;
    e.webkit_initialized = false;
    e.cv.notify_all();
  }
  for (auto& b : browsers) {
    b->client = nullptr;
    b->browser_side = nullptr;
    b->render_side = nullptr;
    b->host = nullptr;
    b->last_menu.reset();
    for (auto& f : b->frames) {
      f->browser_side = nullptr;
      f->render_side = nullptr;
      f->context = nullptr;
    }
  }
  // |app| goes here, outside the lock.
}

}  // namespace

// Built on first use; C++ makes that initialisation happen once even when threads race. The engine
// is not deleted, so it outlives static destructors, and the three threads are only constructed
// here and run when CefInitialize starts them.
Engine& E() {
  static Engine* engine = [] {
    Engine* e = new Engine();
    e->ui = new EngineThread(TID_UI, "ui");
    e->io = new EngineThread(TID_IO, "io");
    e->renderer = new EngineThread(TID_RENDERER, "renderer");
    return e;
  }();
  return *engine;
}

bool EngineRunning() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().running;
}

// Returns a counted reference, so the app stays alive for the caller even if a shutdown swaps it
// out of the engine right afterwards.
CefRefPtr<CefApp> CurrentApp() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().app;
}

CefRefPtr<CefRenderProcessHandler> RenderHandler() {
  CefRefPtr<CefApp> app = CurrentApp();
  return app ? app->GetRenderProcessHandler() : nullptr;
}

// Uses its own mutex and takes no other, so engine objects can be created or destroyed while
// E().mu is held. The key is the text of the name, so equal names from different source files
// share one count.
void AddLive(const char* type, int delta) {
  std::lock_guard<std::mutex> lock(g_live_mu);
  if (!g_live)
    g_live = new std::map<std::string, int>();
  (*g_live)[type] += delta;
}

bool ChecksFatal() { return g_checks_fatal.load(); }

void LogLibraryException(const char* where) {
  LOG(ERROR) << "exception thrown by " << where << " was stopped in the engine";
}

void RecordFailedCheck(const std::string& text) {
  std::lock_guard<std::mutex> lock(E().mu);
  E().failed_checks.push_back(text);
}

void Report(const std::wstring& line) {
  if (g_report_path.empty())
    return;
  // The file is opened and closed for each line, so lines already written remain if the process
  // ends abruptly. Binary mode keeps the line end as a single "\n".
  FILE* f = _wfopen(g_report_path.c_str(), L"ab");
  if (!f)
    return;
  std::string utf8 = WideToUtf8(line) + "\n";
  fwrite(utf8.data(), 1, utf8.size(), f);
  fclose(f);
}

void RecordExtension(const CefString& name,
                     const CefString& code,
                     CefRefPtr<CefV8Handler> handler) {
  // The number reported is the code's length in UTF-8 bytes, not in wide characters. Report runs
  // before the lock, so no file is written while other threads wait for the engine.
  Report(L"register " + name.ToWString() + L" " +
         std::to_wstring(code.ToString().size()));
  std::lock_guard<std::mutex> lock(E().mu);
  ceftest::ExtensionRecord r;
  r.name = name.ToWString();
  r.code = code.ToWString();
  r.handler = handler;
  E().extensions.push_back(r);
}

}  // namespace cefimpl

using namespace cefimpl;

// Without a type switch this is the main process: the call is counted and returns -1, CEF's signal
// to carry on, unless a test forced another result. With a type it plays the helper from start to
// end and returns the exit code.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  CefRefPtr<CommandLineImpl> command_line = ProcessCommandLine(true);
  const std::wstring type = command_line->parsed().Value(L"type");
  {
    std::lock_guard<std::mutex> lock(E().mu);
    E().counts.execute_process++;
    E().last_process_type = type;
    if (type.empty())
      return E().force_execute_result ? E().forced_execute_result : -1;
  }

  g_report_path = command_line->parsed().Value(L"ceftest-report");
  int exit_code = 0;
  const std::wstring exit_text =
      command_line->parsed().Value(L"ceftest-exit-code");
  // The exit code stays 0 when the switch is absent, and _wtoi also gives 0 for text that is not a
  // number.
  if (!exit_text.empty())
    exit_code = _wtoi(exit_text.c_str());

  Report(L"execute type=" + type);
  if (application) {
    // CallLibrary stops any exception, so the report line after it is written even if the callback
    // threw. OnWebKitInitialized below differs: its line is inside the call and appears only when
    // the handler returned normally.
    CallLibrary("OnBeforeCommandLineProcessing", [&] {
      application->OnBeforeCommandLineProcessing(type, command_line.get());
    });
    Report(L"OnBeforeCommandLineProcessing type=" + type);
    SchemeRegistrarImpl registrar;
    CallLibrary("OnRegisterCustomSchemes",
                [&] { application->OnRegisterCustomSchemes(&registrar); });
  }
  if (type == L"renderer" && application) {
    // This thread is the render process's main thread for the work.
    ScopedThreadRole role(TID_RENDERER);
    CallLibrary("OnWebKitInitialized", [&] {
      CefRefPtr<CefRenderProcessHandler> handler =
          application->GetRenderProcessHandler();
      if (handler) {
        handler->OnWebKitInitialized();
        Report(L"OnWebKitInitialized");
      }
    });
  }
  {
    std::lock_guard<std::mutex> lock(E().mu);
    // Drops the references to the app's handlers before returning; names and code stay in the
    // records.
    for (auto& ext : E().extensions)
      ext.handler = nullptr;
  }
  Report(L"exit " + std::to_wstring(exit_code));
  // Cleared after the exit line, which still needs the path. Later Report calls in this process
  // then write nothing.
  g_report_path.clear();
  return exit_code;
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  Engine& e = E();
  {
    std::lock_guard<std::mutex> lock(e.mu);
    e.counts.initialize++;
    e.last_initialize_thread = GetCurrentThreadId();
    // As CEF does: an engine that already runs answers true and nothing
    // else happens, whoever asks.
    if (e.running)
      return true;
  }
  RecordSettings(args, settings, application.get() != nullptr);
  {
    std::lock_guard<std::mutex> lock(e.mu);
    if (e.fail_next_initialize) {
      e.fail_next_initialize = false;
      return false;
    }
    e.app = application;
    e.running = true;
    e.init_thread = GetCurrentThreadId();
    e.webkit_initialized = false;
    e.next_browser_id = 1;
    e.next_frame_id = 1;
    e.created_count = 0;
    e.closed_count = 0;
    e.closed_ids.clear();
    e.message_log.clear();
    e.invocations.clear();
  }

  if (application) {
    CefRefPtr<CommandLineImpl> command_line = ProcessCommandLine(false);
    CallLibrary("OnBeforeCommandLineProcessing", [&] {
      application->OnBeforeCommandLineProcessing(CefString(),
                                                 command_line.get());
    });
    SchemeRegistrarImpl registrar;
    CallLibrary("OnRegisterCustomSchemes",
                [&] { application->OnRegisterCustomSchemes(&registrar); });
  }

  e.ui->Start();
  e.io->Start();
  e.renderer->Start();
  RunAndWait(TID_UI, [] { RegisterWindowClass(); }, 30000);
  PostTo(TID_RENDERER, [] { RunWebKitInitialized(); });
  PostTo(TID_UI, [] { RunContextInitialized(); });
  return true;
}

void CefShutdown() {
  bool wrong_thread = false;
  {
    std::lock_guard<std::mutex> lock(E().mu);
    E().counts.shutdown++;
    E().last_shutdown_thread = GetCurrentThreadId();
    wrong_thread = E().running && E().init_thread != GetCurrentThreadId();
  }
  if (wrong_thread) {
    // CEF stops only on the thread that initialised it; elsewhere it fails
    // a check and returns with the engine still running.
    LOG(FATAL) << "CefShutdown called on invalid thread";
    return;
  }
  ShutdownEngine();
}

void CefDoMessageLoopWork() {}
void CefRunMessageLoop() {}
void CefQuitMessageLoop() {}
void CefSetOSModalLoop(bool osModalLoop) {}

void CefEnableHighDPISupport() {
  std::lock_guard<std::mutex> lock(E().mu);
  E().counts.enable_high_dpi++;
}

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new CommandLineImpl(false);
}

// Parses the process command line afresh on each call, so callers get separate read-only objects.
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  return ProcessCommandLine(true).get();
}

// ---- test control: start-up ------------------------------------------------
namespace ceftest {

SettingsRecord LastSettings() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().settings;
}

CallCounts Counts() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().counts;
}

void FailNextInitialize() {
  std::lock_guard<std::mutex> lock(E().mu);
  E().fail_next_initialize = true;
}

void ForceExecuteProcessResult(int code) {
  std::lock_guard<std::mutex> lock(E().mu);
  E().force_execute_result = true;
  E().forced_execute_result = code;
}

std::wstring LastProcessType() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().last_process_type;
}

bool IsRunning() { return EngineRunning(); }

DWORD LastInitializeThread() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().last_initialize_thread;
}

DWORD LastShutdownThread() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().last_shutdown_thread;
}

// Returns the condition's final value, so false means the time ran out first. Checking the flag
// under the lock also covers an initialisation that finished before this call.
bool WaitForWebKitInitialized(DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(E().mu);
  return E().cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [] { return E().running && E().webkit_initialized; });
}

void Reset() {
  ShutdownEngine();
  Engine& e = E();
  std::lock_guard<std::mutex> lock(e.mu);
  e.settings = SettingsRecord();
  e.counts = CallCounts();
  e.fail_next_initialize = false;
  e.force_execute_result = false;
  e.forced_execute_result = 0;
  e.last_process_type.clear();
  e.extensions.clear();
  e.message_log.clear();
  e.invocations.clear();
  e.failed_checks.clear();
  e.last_initialize_thread = 0;
  e.last_shutdown_thread = 0;
  e.created_count = 0;
  e.closed_count = 0;
  e.closed_ids.clear();
  e.next_browser_id = 1;
  e.next_frame_id = 1;
}

bool RunOn(CefThreadId thread, const std::function<void()>& fn,
           DWORD timeout_ms) {
  if (!EngineRunning())
    return false;
  return RunAndWait(thread, fn, timeout_ms);
}

bool Flush(DWORD timeout_ms) {
  if (!EngineRunning())
    return false;
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  // All the waits share one deadline: with 1000 ms given and 400 ms used, the next wait gets 600.
  // The comparison avoids unsigned wrap-around once the deadline has passed.
  auto left = [end]() -> DWORD {
    ULONGLONG now = GetTickCount64();
    return now >= end ? 0 : static_cast<DWORD>(end - now);
  };
  // An empty task that has run shows that earlier work on its thread is done, but that work may
  // have posted to another thread. Visiting UI, IO, renderer and UI again follows such a chain,
  // and three rounds follow longer ones.
  for (int round = 0; round < 3; ++round) {
    for (CefThreadId id : {TID_UI, TID_IO, TID_RENDERER, TID_UI}) {
      if (!RunAndWait(id, [] {}, left()))
        return false;
    }
  }
  return true;
}

std::vector<ExtensionRecord> Extensions() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().extensions;
}

void SetChecksFatal(bool fatal) { g_checks_fatal = fatal; }

std::vector<std::string> FailedChecks() {
  std::lock_guard<std::mutex> lock(E().mu);
  return E().failed_checks;
}

std::map<std::string, int> LiveObjects() {
  std::lock_guard<std::mutex> lock(g_live_mu);
  std::map<std::string, int> out;
  if (g_live) {
    for (const auto& kv : *g_live) {
      // Types whose count has returned to zero stay in g_live but are left out here, so an empty
      // result means no counted object remains.
      if (kv.second != 0)
        out.insert(kv);
    }
  }
  return out;
}

int LiveObjectTotal() {
  int total = 0;
  for (const auto& kv : LiveObjects())
    total += kv.second;
  return total;
}

}  // namespace ceftest
