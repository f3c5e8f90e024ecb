// CWnd: the HWND map, subclassing, the window procedure and message-map
// dispatch, the modal loop.
#include "afximpl.h"

namespace {

// HWND -> CWnd for every window that an object owns, on any thread. A
// window's messages are dispatched on its own thread, but objects are
// attached and looked up from others (FromHandlePermanent).
// Both outlive every static object, so late destructors can still look up.
SRWLOCK g_handleMapLock = SRWLOCK_INIT;

// Callers must hold g_handleMapLock while they use the returned map or an iterator into it.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static auto* map = new std::unordered_map<HWND, CWnd*>();
  return *map;
}

// The lock is not recursive. Code that holds it must not call FromHandlePermanent, Attach or
// Detach, or the thread waits for itself.
struct HandleMapLock {
  HandleMapLock() { ::AcquireSRWLockExclusive(&g_handleMapLock); }
  ~HandleMapLock() { ::ReleaseSRWLockExclusive(&g_handleMapLock); }
};

// Paint and caret-blink messages do not start another idle step in the modal loop, as they keep
// coming while the user does nothing.
BOOL IsIdleMessage(const MSG& msg) { return msg.message != WM_PAINT && msg.message != 0x0118 /* WM_SYSTIMER */; }

// Registers the class on first use. Its procedure is plain DefWindowProcW, because the creation
// hook puts AfxWndProc in front of it for each window that belongs to an object.
LPCWSTR DefaultWindowClass() {
  static const wchar_t kName[] = L"AfxWnd";
  static const ATOM atom = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = afximpl::ThisModule();
    wc.hCursor = ::LoadCursorW(NULL, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kName;
    return ::RegisterClassExW(&wc);
  }();
  (void)atom;
  return kName;
}

// A bit in both dwRemove and dwAdd ends up set, since adding comes last. FALSE means the style
// already had the wanted value. Pass SWP_FRAMECHANGED in nFlags when the change affects the window
// frame.
BOOL ModifyStyleImpl(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, nStyleOffset));
  const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  if (dwStyle == dwNewStyle)
    return FALSE;
  ::SetWindowLongPtrW(hWnd, nStyleOffset, static_cast<LONG_PTR>(dwNewStyle));
  if (nFlags != 0)
    ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

// Searches the most derived map first and then its bases, so a derived handler hides an inherited
// one. WM_COMMAND entries are passed over because OnCommand routes them by control id.
const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message) {
  for (; map != NULL; map = map->pfnGetBaseMap != NULL ? map->pfnGetBaseMap() : NULL) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage == message && e->nMessage != WM_COMMAND)
        return e;
    }
  }
  return NULL;
}

}  // namespace

// Attaches the window being created to its object before its first message.
LRESULT CALLBACK _AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  afximpl::ThreadState& state = afximpl::GetThreadState();
  // HCBT_CREATEWND arrives before the window gets its first message, so attaching here lets the
  // object see its creation messages.
  if (code == HCBT_CREATEWND && state.pWndInit != NULL) {
    const HWND hWnd = reinterpret_cast<HWND>(wParam);
    // The input-method window that a thread's first window brings along is
    // not the one being created for the object.
    wchar_t className[16] = L"";
    ::GetClassNameW(hWnd, className, 16);
    const bool isIme = (::GetClassLongPtrW(hWnd, GCL_STYLE) & CS_IME) != 0 || _wcsicmp(className, L"IME") == 0;
    if (!isIme) {
      CWnd* pWnd = state.pWndInit;
      // Cleared before anything else runs, so that child windows created along with this one are
      // not taken for the object's window.
      state.pWndInit = NULL;
      if (pWnd->Attach(hWnd)) {
        pWnd->PreSubclassWindow();
        WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // Storing AfxWndProc as the previous procedure would make DefWindowProc call back into it
        // without end.
        if (old != &AfxWndProc)
          pWnd->m_pfnSuper = old;
      }
    }
  }
  return ::CallNextHookEx(state.hHookCbt, code, wParam, lParam);
}

namespace afximpl {

// The hook covers the calling thread only. Call this right before creating the window and
// UnhookWindowCreate right after, whether or not creation worked.
void HookWindowCreate(CWnd* pWnd) {
  ThreadState& state = GetThreadState();
  if (state.hHookCbt == NULL)
    state.hHookCbt = ::SetWindowsHookExW(WH_CBT, _AfxCbtFilterHook, NULL, ::GetCurrentThreadId());
  state.pWndInit = pWnd;
}

void UnhookWindowCreate() {
  ThreadState& state = GetThreadState();
  if (state.hHookCbt != NULL) {
    ::UnhookWindowsHookEx(state.hHookCbt);
    state.hHookCbt = NULL;
  }
  // If creation failed before the hook saw a window, the object is still waiting here. It must not
  // be attached to the next window the thread creates.
  state.pWndInit = NULL;
}

}  // namespace afximpl

// ---------------------------------------------------------------------------
// Window procedure

WNDPROC AFXAPI AfxGetAfxWndProc() { return &AfxWndProc; }

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == NULL)
    return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Records the message so that Default and SendChildNotifyLastMsg can repeat it without being given
// its parameters. Handlers often send further messages, which come through here as well, so the
// outer one is saved and put back.
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  afximpl::ThreadState& state = afximpl::GetThreadState();
  const MSG saved = state.lastSentMsg;
  state.lastSentMsg.hwnd = hWnd;
  state.lastSentMsg.message = nMsg;
  state.lastSentMsg.wParam = wParam;
  state.lastSentMsg.lParam = lParam;
  ++state.dispatchDepth;
  // pWnd may be gone after WM_NCDESTROY (PostNcDestroy); do not touch it.
  const LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  --state.dispatchDepth;
  state.lastSentMsg = saved;
  return lResult;
}

// ---------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects carry special insert-after values for SetWindowPos, not real windows. They are not
// in the handle map, so ~CWnd leaves them alone.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_DRAWITEM()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_nFlags(0), m_nModalResult(0) {}

// Stores the handle without entering it in the map, so the object does not own the window.
// FromHandle builds its temporary wrappers this way.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_pfnSuper(NULL), m_nFlags(0), m_nModalResult(0) {}

CWnd::~CWnd() {
  const HWND hWnd = m_hWnd;
  // Temporary wrappers and the wndTop family stop here: destroying a wrapper must not destroy the
  // window it refers to.
  if (hWnd == NULL || FromHandlePermanent(hWnd) != this)
    return;
  // Still owns its window: destroy it, which only works on its own thread;
  // otherwise at least stop routing its messages to this object.
  if (::GetWindowThreadProcessId(hWnd, NULL) == ::GetCurrentThreadId())
    DestroyWindow();
  // Still set when the window belongs to another thread or could not be destroyed.
  if (m_hWnd != NULL)
    UnsubclassWindow();
}

// Null-safe on purpose (code written for the class library relies on it);
// the layer is built with -fno-delete-null-pointer-checks.
static HWND SafeHwndOf(const CWnd* pWnd) { return pWnd != NULL ? pWnd->m_hWnd : NULL; }
HWND CWnd::GetSafeHwnd() const { return SafeHwndOf(this); }
CWnd::operator HWND() const { return SafeHwndOf(this); }

// Finds just the objects that own their window and creates none. The lock covers the lookup, not
// the lifetime of the object returned.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  if (hWnd == NULL)
    return NULL;
  HandleMapLock lock;
  auto it = PermanentMap().find(hWnd);
  return it != PermanentMap().end() ? it->second : NULL;
}

// Prefers the owning object and otherwise makes a wrapper in this thread's table. Don't keep the
// result: the modal loop drops temporary wrappers when it is idle.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == NULL)
    return NULL;
  if (CWnd* pWnd = FromHandlePermanent(hWnd))
    return pWnd;
  auto& temps = afximpl::GetThreadState().tempWnds;
  auto it = temps.find(hWnd);
  if (it != temps.end())
    return it->second;
  CWnd* pWnd = new CWnd(hWnd);
  temps.emplace(hWnd, pWnd);
  return pWnd;
}

// Keeps the relation one to one: it fails if this object has a window or the window has an object.
// Messages are not rerouted here; that takes SubclassWindow or the creation hook.
BOOL CWnd::Attach(HWND hWndNew) {
  if (hWndNew == NULL || m_hWnd != NULL)
    return FALSE;
  HandleMapLock lock;
  if (!PermanentMap().emplace(hWndNew, this).second)
    return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  const HWND hWnd = m_hWnd;
  if (hWnd != NULL) {
    HandleMapLock lock;
    auto it = PermanentMap().find(hWnd);
    // A temporary wrapper can hold the same handle as the owning object, so an entry that points
    // to another object is left in place.
    if (it != PermanentMap().end() && it->second == this)
      PermanentMap().erase(it);
  }
  m_hWnd = NULL;
  return hWnd;
}

// The object goes into the map before the procedure is swapped. In the opposite order, AfxWndProc
// could receive a message, find no object and bypass the control's own procedure.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd))
    return FALSE;
  PreSubclassWindow();
  WNDPROC old =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // Undoes the attachment, so a failed call leaves the object free for another window.
  if (old == NULL) {
    Detach();
    return FALSE;
  }
  if (old != &AfxWndProc && m_pfnSuper == NULL)
    m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
  return hWndControl != NULL ? SubclassWindow(hWndControl) : FALSE;
}

// Puts the old procedure back only while AfxWndProc is the current one. If other code has
// subclassed the window since, overwriting its procedure would cut it out of the chain.
HWND CWnd::UnsubclassWindow() {
  if (m_hWnd != NULL && m_pfnSuper != NULL &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = NULL;
  return Detach();
}

// For a child window the menu argument carries the control id. The rectangle becomes position and
// size: {10, 10, 110, 40} gives 100 by 30 at (10, 10).
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), static_cast<LPVOID>(pContext));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCTW cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  // An override may change cs or refuse the window. A refusal still calls PostNcDestroy, so
  // objects that delete themselves there are freed; the object must not be used after that.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // Checked after PreCreateWindow, so an override can still supply a class name.
  if (cs.lpszClass == NULL)
    cs.lpszClass = DefaultWindowClass();

  afximpl::HookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  afximpl::UnhookWindowCreate();
  // hWnd is tested first for a reason: if WM_CREATE fails, the window is destroyed and
  // PostNcDestroy may have deleted this object, so m_hWnd must not be read.
  return hWnd != NULL && m_hWnd == hWnd;
}

BOOL CWnd::DestroyWindow() {
  const HWND hWnd = m_hWnd;
  if (hWnd == NULL)
    return FALSE;
  // Taken before the call, because the object may no longer exist afterwards. The later check
  // compares its address with the map before touching a member.
  const bool permanent = FromHandlePermanent(hWnd) == this;
  const BOOL bResult = ::DestroyWindow(hWnd);
  // A subclassed window detached itself in OnNcDestroy (and PostNcDestroy
  // may have deleted this); one attached without subclassing is still in
  // the map.
  if (bResult && permanent && FromHandlePermanent(hWnd) == this)
    Detach();
  return bResult;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  (void)cs;
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
// Last call on an object whose window is gone. A class allocated on the heap can override it to
// delete itself.
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleImpl(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleImpl(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // A NULL pWndInsertAfter is the same as HWND_TOP; pass SWP_NOZORDER to keep the current order.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter != NULL ? pWndInsertAfter->m_hWnd : NULL, x, y, cx, cy, nFlags);
}

// The RECT is passed as two points. With a count of exactly 2, MapWindowPoints also keeps left and
// right in order for mirrored windows.
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, NULL, reinterpret_cast<LPPOINT>(lpRect), 2); }

void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }

void CWnd::GetWindowText(CString& rString) const {
  // The reported length can exceed the real one. The buffer is sized for it plus the terminator,
  // and ReleaseBuffer then sets the length from the text actually copied.
  const int nLen = ::GetWindowTextLengthW(m_hWnd);
  ::GetWindowTextW(m_hWnd, rString.GetBuffer(nLen), nLen + 1);
  rString.ReleaseBuffer();
}

// The wrapper is temporary, but the DC itself must still be given back with ReleaseDC.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

// The control uses the font without owning it, so pFont has to outlive its use there. A NULL pFont
// selects the system font.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), bRedraw);
}

// TRUE copies from the controls to the members, FALSE the other way. Only a failed exchange
// becomes FALSE; other exceptions pass through. Values exchanged before the failure are not rolled
// back.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const afximpl::DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Dispatch

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  // FALSE from OnWndMsg means that nobody handled the message, so the window's original procedure
  // gets it.
  if (!OnWndMsg(message, wParam, lParam, &lResult))
    lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // After Detach the object has no handle, yet a message may still be in progress. The recorded
  // message supplies the handle then.
  const HWND hWnd = m_hWnd != NULL ? m_hWnd : afximpl::GetThreadState().lastSentMsg.hwnd;
  if (m_pfnSuper != NULL)
    return ::CallWindowProcW(m_pfnSuper, hWnd, nMsg, wParam, lParam);
  return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
}

// Repeats the message with the parameters it arrived with. Changes a handler made to its own
// arguments have no effect here.
LRESULT CWnd::Default() {
  const MSG& msg = afximpl::GetThreadState().lastSentMsg;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam))
      return FALSE;
    lResult = 1;
  } else {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message);
    if (entry == NULL)
      return FALSE;
    // Back to the handler's own type (the entry macro cast it from there).
    const AFX_PMSGW pfn = entry->pfn;
    // nSig tells how to unpack the parameters and which type the handler really has. A new kind of
    // handler needs its own case; an unknown one counts as unhandled.
    switch (entry->nSig) {
      case AfxSig_vv:
        (this->*pfn)();
        break;
      // For WM_SIZE, lParam 0x012C0190 splits into width 0x0190 = 400 and height 0x012C = 300.
      case AfxSig_vwii:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                                     HIWORD(lParam));
        break;
      case AfxSig_vup:
        (this->*reinterpret_cast<void (CWnd::*)(UINT_PTR)>(pfn))(static_cast<UINT_PTR>(wParam));
        break;
      case AfxSig_bD:
        lResult = (this->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
      case AfxSig_vwp:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), CPoint(lParam));
        break;
      case AfxSig_vW:
        (this->*reinterpret_cast<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
      case AfxSig_lwl:
        lResult = (this->*reinterpret_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
      case AfxSig_vOWNER:
        (this->*reinterpret_cast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn))(
            static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        lResult = TRUE;
        break;
      default:
        return FALSE;
    }
  }
  if (pResult != NULL)
    *pResult = lResult;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word the notification code: 0x03000065 is id 101 with code
  // 0x0300, EN_CHANGE.
  const UINT nID = LOWORD(wParam);
  const HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (hWndCtrl != NULL) {
    // The control's own object sees its notification first.
    CWnd* pChild = FromHandlePermanent(hWndCtrl);
    if (pChild != NULL && pChild != this && pChild->SendChildNotifyLastMsg())
      return TRUE;
  } else {
    // An accelerator arrives with 1 in the high word and a menu item with 0. Using CN_COMMAND for
    // both lets one map entry serve them.
    nCode = CN_COMMAND;  // menu item or accelerator
  }
  if (nID == 0)
    return FALSE;
  return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND || message == WM_NOTIFY)
    return FALSE;
  // The offset keeps a reflected message apart from the same message sent to the control itself,
  // so its map can handle the two separately.
  return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
}

// Called on the child while the parent is still handling the message. The thread's recorded
// message is then the parent's, which is the one to pass on.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& msg = afximpl::GetThreadState().lastSentMsg;
  return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
  (void)pMsg;
  return FALSE;
}

// TRUE means that IsDialogMessageW has already processed the message, so the caller must not
// translate or dispatch it again.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
  if ((lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST) ||
      (lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST))
    return ::IsDialogMessageW(m_hWnd, lpMsg);
  return FALSE;
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // Starts at the window the message is for and moves up through its parents, so a control's
  // object can act before the dialog does.
  for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg))
      return TRUE;
    // Stop at the top-level window: GetParent would go on to its owner.
    if (hWnd == hWndStop || (::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) == 0)
      break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Modal loop

int CWnd::RunModalLoop(DWORD dwFlags) {
  BOOL bIdle = TRUE;
  // A hidden window is shown once the queue is empty, so it first appears after its pending setup
  // messages have been handled.
  BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) != 0 && (GetStyle() & WS_VISIBLE) == 0;
  m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);

  MSG msg;
  for (;;) {
    // Idle: show the window once, then let go of temporary wrappers.
    while (bIdle && !::PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE)) {
      if (bShowIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
      }
      afximpl::DeleteTempObjects();
      // Leaves the idle step, so that GetMessageW below can block until something arrives.
      bIdle = FALSE;
    }

    do {
      const BOOL got = ::GetMessageW(&msg, NULL, 0, 0);
      if (got == 0) {
        // WM_QUIT belongs to the thread's outer loop.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
      }
      // A result of -1 is an error and leaves no valid message to dispatch.
      if (got != -1 && !WalkPreTranslateTree(NULL, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      // Tested after each message, since its handler may have called EndModalLoop.
      if (!ContinueModal()) {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
      }
      if (IsIdleMessage(msg))
        bIdle = TRUE;
    } while (::PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult) {
  // Stored first, because the loop returns this value once it sees the flag cleared.
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The call may come from a sent message, which GetMessageW delivers without returning. A
    // posted message makes it return, so the loop tests the flag.
    PostMessage(WM_NULL);  // wake the loop
  }
}

// ---------------------------------------------------------------------------
// Default handlers

void CWnd::OnSize(UINT, int, int) { Default(); }
// These handlers pass the message on to the original window procedure. An override that does not
// call its base version suppresses that processing.
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  (void)nIDCtl;
  // For a menu, hwndItem is a menu handle and not a window, so there is no child object to look
  // up.
  if (lpDrawItemStruct != NULL && lpDrawItemStruct->CtlType != ODT_MENU) {
    CWnd* pChild = FromHandlePermanent(lpDrawItemStruct->hwndItem);
    if (pChild != NULL && pChild != this && pChild->SendChildNotifyLastMsg())
      return;
  }
  Default();
}

// The order matters. Default still needs m_pfnSuper, the old procedure goes back before the object
// leaves the map, and PostNcDestroy comes last because it may delete this object.
void CWnd::OnNcDestroy() {
  const HWND hWnd = m_hWnd;
  CWinApp* pApp = AfxGetApp();
  // Keeps the application from holding a pointer to a main window object that may be deleted
  // below.
  if (pApp != NULL && pApp->m_pMainWnd == this)
    pApp->m_pMainWnd = NULL;
  Default();
  if (m_pfnSuper != NULL && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = NULL;
  Detach();
  PostNcDestroy();
}
