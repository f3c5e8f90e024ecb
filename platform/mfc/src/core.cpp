// CObject and run-time classes, CString, module state and the application
// object, per-thread state.
#include "afximpl.h"

#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------
// Run-time classes

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, NULL, NULL, NULL};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

// Follows the base links and compares descriptors by address, not by name. A class counts as
// derived from itself, and a null pBaseClass gives FALSE because the loop ends before null is
// compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p != NULL; p = p->m_pBaseClass) {
    if (p == pBaseClass)
      return TRUE;
  }
  return FALSE;
}

// Null for a class without a factory function, as in CObject's own descriptor.
CObject* CRuntimeClass::CreateObject() {
  return m_pfnCreateObject != NULL ? m_pfnCreateObject() : NULL;
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  return pObject != NULL && pObject->IsKindOf(pClass) ? pObject : NULL;
}

// ---------------------------------------------------------------------------
// CString

CStringW::CStringW(const char* pszSrc) {
  if (pszSrc == nullptr || *pszSrc == '\0')
    return;
  // With a length of -1 the count includes the terminator: "abc" gives 4. So 1 means no text and 0
  // means failure, and both leave the string empty.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, pszSrc, -1, NULL, 0);
  if (n <= 1)
    return;
  m_str.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_ACP, 0, pszSrc, -1, &m_str[0], n);
  // The conversion wrote a terminator as the last character; cutting it off keeps GetLength() at
  // the text's length, 3 for "abc".
  m_str.resize(static_cast<size_t>(n - 1));
}

// Orders by character code, not by language rules, so L"Z" comes before L"a".
int CStringW::Compare(PCXSTR psz) const { return wcscmp(m_str.c_str(), psz != nullptr ? psz : L""); }

int CStringW::CompareNoCase(PCXSTR psz) const { return _wcsicmp(m_str.c_str(), psz != nullptr ? psz : L""); }

int CStringW::Find(PCXSTR pszSub, int iStart) const {
  // A start equal to the length is allowed here, so an empty pszSub is found at the very end; the
  // character overload refuses that start.
  if (pszSub == nullptr || iStart < 0 || iStart > GetLength())
    return -1;
  const size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CStringW::Find(wchar_t ch, int iStart) const {
  if (iStart < 0 || iStart >= GetLength())
    return -1;
  const size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CStringW::ReverseFind(wchar_t ch) const {
  const size_t pos = m_str.rfind(ch);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

CStringW CStringW::Left(int nCount) const {
  nCount = std::max(0, std::min(nCount, GetLength()));
  return CStringW(m_str.c_str(), nCount);
}

CStringW CStringW::Right(int nCount) const {
  nCount = std::max(0, std::min(nCount, GetLength()));
  // Right(2) of "hello" starts at offset 3 and gives "lo".
  return CStringW(m_str.c_str() + (GetLength() - nCount), nCount);
}

// Out-of-range starts are left to the other overload: Mid(-2) of "abc" passes a count of 5, which
// is cut to 3, and a start past the end passes a negative count, which becomes 0.
CStringW CStringW::Mid(int iFirst) const { return Mid(iFirst, GetLength() - iFirst); }

CStringW CStringW::Mid(int iFirst, int nCount) const {
  // The start is clamped first because the limit on the count depends on it: Mid(3, 10) of "hello"
  // leaves room for 2 characters.
  iFirst = std::max(0, std::min(iFirst, GetLength()));
  nCount = std::max(0, std::min(nCount, GetLength() - iFirst));
  return CStringW(m_str.c_str() + iFirst, nCount);
}

CStringW& CStringW::MakeUpper() {
  // Maps one wchar_t to one wchar_t, so the length never changes.
  for (wchar_t& c : m_str)
    c = static_cast<wchar_t>(towupper(c));
  return *this;
}

CStringW& CStringW::MakeLower() {
  for (wchar_t& c : m_str)
    c = static_cast<wchar_t>(towlower(c));
  return *this;
}

CStringW& CStringW::Trim() {
  const size_t first = m_str.find_first_not_of(L" \t\r\n");
  // Nothing but blanks: without this exit, npos would enter the length arithmetic below.
  if (first == std::wstring::npos) {
    m_str.clear();
    return *this;
  }
  const size_t last = m_str.find_last_not_of(L" \t\r\n");
  // last is the index of the final kept character, hence the + 1: in "  ab " first is 2 and last
  // is 3, giving length 2.
  m_str = m_str.substr(first, last - first + 1);
  return *this;
}

int CStringW::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  // Empty search text would match at every position, and the loop below would not end.
  if (pszOld == nullptr || *pszOld == L'\0')
    return 0;
  // Copies, because either pointer may point into m_str, which the loop changes.
  const std::wstring from(pszOld), to(pszNew != nullptr ? pszNew : L"");
  int count = 0;
  // The search resumes after the inserted text, so a replacement containing the old text is not
  // matched again: replacing "a" with "aa" in "aba" gives "aabaa" and a count of 2.
  for (size_t pos = m_str.find(from); pos != std::wstring::npos; pos = m_str.find(from, pos + to.size())) {
    m_str.replace(pos, from.size(), to);
    ++count;
  }
  return count;
}

void CStringW::FormatV(PCXSTR pszFormat, va_list args) {
  // The CRT's own formatter keeps the Microsoft meaning of %s in wide
  // formats (a wide string), which code written for the class library uses.
  va_list count;
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
  // formatting.
  va_copy(count, args);
  const int n = _vscwprintf(pszFormat, count);
  va_end(count);
  // A formatting error and an empty result both end as an empty string.
  if (n <= 0) {
    m_str.clear();
    return;
  }
  // The text is built outside m_str and assigned last, so the format or its arguments may point
  // into this very string.
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
  _vsnwprintf(buf.data(), buf.size(), pszFormat, args);
  m_str.assign(buf.data(), static_cast<size_t>(n));
}

void __cdecl CStringW::Format(PCXSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void __cdecl CStringW::AppendFormat(PCXSTR pszFormat, ...) {
  // FormatV replaces its target, so the new text is formed separately to keep what is already
  // here.
  CStringW tail;
  va_list args;
  va_start(args, pszFormat);
  tail.FormatV(pszFormat, args);
  va_end(args);
  *this += tail;
}

CStringW::PXSTR CStringW::GetBuffer() { return GetBuffer(0); }

CStringW::PXSTR CStringW::GetBuffer(int nMinBufferLength) {
  // Only grows, keeping the present text and padding with nulls. Until ReleaseBuffer is called,
  // GetLength() counts the padding too.
  if (nMinBufferLength > GetLength())
    m_str.resize(static_cast<size_t>(nMinBufferLength));
  return &m_str[0];
}

CStringW::PXSTR CStringW::GetBufferSetLength(int nLength) {
  // Sets the length exactly, so longer text is cut, unlike GetBuffer.
  m_str.resize(static_cast<size_t>(std::max(0, nLength)));
  return &m_str[0];
}

void CStringW::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0)
    nNewLength = static_cast<int>(wcsnlen(m_str.c_str(), m_str.size()));
  // Can only shorten: after GetBuffer(260) and 12 characters written, ReleaseBuffer() leaves 12,
  // while a length above the current one changes nothing.
  m_str.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

// ---------------------------------------------------------------------------
// Module state and the application object

namespace {

// Zero-initialised before any constructor runs, so the application
// object's constructor can register itself whatever the static order.
AFX_MODULE_STATE g_moduleState;

}  // namespace

AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return &g_moduleState; }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return &g_moduleState; }
// A state set for this thread by AFX_MAINTAIN_STATE2 takes precedence over the module's own.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  AFX_MODULE_STATE* current = afximpl::GetThreadState().pModuleState;
  return current != nullptr ? current : &g_moduleState;
}

// The old pointer is saved in the initializer, before the body replaces it, so nested objects
// restore each other in reverse order. Construct and destroy it on the same thread, since the
// state is per thread.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState)
    : m_pPrevModuleState(afximpl::GetThreadState().pModuleState) {
  afximpl::GetThreadState().pModuleState = pModuleState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { afximpl::GetThreadState().pModuleState = m_pPrevModuleState; }

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWnd* AFXAPI AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app != NULL ? app->m_pMainWnd : NULL;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  HINSTANCE h = AfxGetModuleState()->m_hCurrentInstanceHandle;
  // Before AfxWinInit has stored a handle, the module holding this code stands in.
  return h != NULL ? h : afximpl::ThisModule();
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
  HINSTANCE h = AfxGetModuleState()->m_hCurrentResourceHandle;
  // Falls back in two steps: the instance handle, then the module holding this code.
  return h != NULL ? h : AfxGetInstanceHandle();
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

LPCTSTR AFXAPI AfxGetAppName() {
  LPCTSTR name = AfxGetModuleState()->m_lpszCurrentAppName;
  return name != NULL ? name : L"";
}

// The application object must exist already for its fields to be filled in, as its constructor
// registers it. Call AfxSetResourceHandle afterwards, because the resource handle is overwritten
// here.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  (void)hPrevInstance;
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = hInstance;
  state->m_hCurrentResourceHandle = hInstance;

  CWinApp* app = state->m_pCurrentWinApp;
  if (app != NULL) {
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    if (app->m_pszAppName == NULL) {
      // Default name: the module's file name without its extension.
      wchar_t path[MAX_PATH] = L"";
      ::GetModuleFileNameW(hInstance, path, MAX_PATH);
      const wchar_t* base = wcsrchr(path, L'\\');
      base = base != nullptr ? base + 1 : path;
      // Allocated with _wcsdup because ~CWinApp releases the name with free. The path
      // C:\dir\tool.exe ends as "tool"; only the last dot is cut, so "a.b.exe" becomes "a.b".
      wchar_t* name = _wcsdup(base);
      if (name != nullptr) {
        wchar_t* dot = wcsrchr(name, L'.');
        if (dot != nullptr)
          *dot = L'\0';
      }
      app->m_pszAppName = name;
    }
    // The module state borrows the application object's pointer and does not own it.
    state->m_lpszCurrentAppName = app->m_pszAppName;
  }
  return TRUE;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  (void)nIDHelp;
  CWnd* main = AfxGetMainWnd();
  return ::MessageBoxW(main != NULL ? main->GetSafeHwnd() : NULL, lpszText, AfxGetAppName(), nType);
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// The root of every message-map chain.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
  // The null base-map getter is what ends the walk in OnCmdMsg.
  static const AFX_MSGMAP messageMap = {NULL, &_messageEntries[0]};
  return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived map first and then its bases, so a derived class's entry hides a base
// entry for the same command. The first match is called without arguments and ends the search;
// FALSE means no entry fitted.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  (void)pExtra;
  (void)pHandlerInfo;
  for (const AFX_MSGMAP* map = GetMessageMap(); map != NULL;
       map = map->pfnGetBaseMap != NULL ? map->pfnGetBaseMap() : NULL) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      // The ID range includes both ends.
      if (e->nMessage == WM_COMMAND && e->nCode == static_cast<UINT>(nCode) && nID >= e->nID &&
          nID <= e->nLastID) {
        (this->*(e->pfn))();
        return TRUE;
      }
    }
  }
  return FALSE;
}

CWinThread::CWinThread()
    : m_pMainWnd(NULL), m_pActiveWnd(NULL), m_bAutoDelete(FALSE), m_hThread(NULL), m_nThreadID(0) {}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return 0; }
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return CWnd::WalkPreTranslateTree(NULL, pMsg); }
BOOL CWinThread::OnIdle(LONG lCount) {
  (void)lCount;
  // Wrappers from FromHandle live only until idle time, so code must not keep their pointers
  // beyond the current message.
  afximpl::DeleteTempObjects();
  return FALSE;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(lpszAppName != NULL ? _wcsdup(lpszAppName) : NULL),
      m_hInstance(NULL),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pszExeName(NULL) {
  // Registering during construction lets AfxWinInit and AfxGetApp find the object later.
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_pCurrentWinApp = this;
  state->m_lpszCurrentAppName = m_pszAppName;
  // A pseudo-handle that stands for whichever thread uses it; it needs no CloseHandle.
  m_hThread = ::GetCurrentThread();
  m_nThreadID = ::GetCurrentThreadId();
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  // Clears the registration only if it is still this object's, and before the name is freed, so
  // AfxGetAppName is not left with a dangling pointer.
  if (state->m_pCurrentWinApp == this) {
    state->m_pCurrentWinApp = NULL;
    state->m_lpszCurrentAppName = NULL;
  }
  free(const_cast<LPTSTR>(m_pszAppName));
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::SaveAllModified() { return TRUE; }

// ---------------------------------------------------------------------------
// Per-thread state

namespace afximpl {

ThreadState::~ThreadState() {
  for (auto& entry : tempWnds) {
    // Temporary wrappers merely borrow their handles. Clearing the handle first means the
    // wrapper's destructor finds nothing to destroy; the two loops below do the same.
    entry.second->m_hWnd = NULL;
    delete entry.second;
  }
  for (auto& entry : tempDCs) {
    entry.second->m_hDC = entry.second->m_hAttribDC = NULL;
    delete entry.second;
  }
  for (auto& entry : tempGdiObjects) {
    entry.second->m_hObject = NULL;
    delete entry.second;
  }
  if (hHookCbt != NULL)
    ::UnhookWindowsHookEx(hHookCbt);
}

namespace {

// Runs when a thread ends and, for the remaining threads, inside FlsFree.
void WINAPI FreeThreadState(void* state) { delete static_cast<ThreadState*>(state); }

DWORD g_flsIndex = FLS_OUT_OF_INDEXES;
INIT_ONCE g_flsOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK AllocFlsIndex(PINIT_ONCE, PVOID, PVOID*) {
  g_flsIndex = ::FlsAlloc(&FreeThreadState);
  return TRUE;
}

}  // namespace

ThreadState& GetThreadState() {
  ::InitOnceExecuteOnce(&g_flsOnce, AllocFlsIndex, NULL, NULL);
  // The one-time initialization does not run again, so the index stays invalid; callers then share
  // a single object that is never deleted.
  if (g_flsIndex == FLS_OUT_OF_INDEXES) {
    // After ReleaseThreadStates (static destructors of an unloading DLL).
    static ThreadState* const fallback = new ThreadState;
    return *fallback;
  }
  auto* state = static_cast<ThreadState*>(::FlsGetValue(g_flsIndex));
  // Each thread's slot starts out null, so its state is made on the first call from that thread.
  if (state == nullptr) {
    state = new ThreadState;
    ::FlsSetValue(g_flsIndex, state);
  }
  return *state;
}

void ReleaseThreadStates() {
  if (g_flsIndex != FLS_OUT_OF_INDEXES) {
    ::FlsFree(g_flsIndex);  // runs FreeThreadState for every thread's state
    // Makes a second call do nothing and sends later GetThreadState calls to the fallback.
    g_flsIndex = FLS_OUT_OF_INDEXES;
  }
}

void DeleteTempObjects() {
  ThreadState& state = GetThreadState();
  // While a message is being dispatched, a handler may still hold a wrapper, so nothing is freed
  // until a later call at depth 0.
  if (state.dispatchDepth != 0)
    return;
  // Swapping empties the thread's maps before any wrapper is deleted, so a destructor that looks
  // there finds no half-freed entries. Only the maps move: the hook and the current message stay
  // with the thread.
  ThreadState fresh;
  std::swap(fresh.tempWnds, state.tempWnds);
  std::swap(fresh.tempDCs, state.tempDCs);
  std::swap(fresh.tempGdiObjects, state.tempGdiObjects);
  // fresh's destructor detaches and frees them.
}

HMODULE ThisModule() {
  // Looks up the module by an address inside it, so code linked into a DLL gets the DLL's handle,
  // not the program's. The reference count is untouched, and the result is kept for later calls.
  static HMODULE module = [] {
    HMODULE h = NULL;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&g_moduleState), &h);
    return h;
  }();
  return module;
}

}  // namespace afximpl
