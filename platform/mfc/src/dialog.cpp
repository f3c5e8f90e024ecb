// CDialog, CDialogEx, data exchange and CButton.
#include "afximpl.h"

#include <afxdialogex.h>

// ---------------------------------------------------------------------------
// Data exchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL) {}

// Returns NULL, and remembers NULL as the last control, when the dialog has no control with that
// id.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = NULL;
  m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
  m_hWndLastControl = hWndCtrl;
  return hWndCtrl;
}

// Throws, so control does not come back to the exchange routine that called it. CWnd::UpdateData
// catches the exception and returns FALSE.
void CDataExchange::Fail() { throw afximpl::DataExchangeFailure(); }

// Binds a member to its control on the first exchange, whichever direction it has. With the base
// OnInitDialog that is UpdateData(FALSE), so an override can use its control members once the base
// call has returned.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd != NULL)
    return;  // attached by an earlier exchange
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  // A control that is missing or cannot be subclassed ends the exchange,
  // as the class library's exception does.
  if (hWndCtrl == NULL || !rControl.SubclassWindow(hWndCtrl))
    pDX->Fail();
}

// ---------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDHelp(0), m_lpszTemplateName(NULL), m_pParentWnd(NULL) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_nIDHelp(0), m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  // A resource id travels as a pointer value below 0x10000. For id 101 the pointer value is 101
  // and m_nIDHelp becomes 101; a string name is a real address and leaves it 0.
  if (IS_INTRESOURCE(lpszTemplateName))
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {}

// *phInst is set on failure too. The result points into the module's loaded resource, so callers
// must neither free it nor write to it.
LPCDLGTEMPLATE CDialog::LoadDialogTemplate(LPCTSTR lpszTemplateName, HINSTANCE* phInst) const {
  HINSTANCE hInst = AfxGetResourceHandle();
  *phInst = hInst;
  if (lpszTemplateName == NULL)
    return NULL;
  HRSRC hResource = ::FindResourceW(hInst, lpszTemplateName, reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (hResource == NULL)
    return NULL;
  HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
  return hTemplate != NULL ? static_cast<LPCDLGTEMPLATE>(::LockResource(hTemplate)) : NULL;
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE lpDialogTemplate, HINSTANCE hInst, HWND hWndParent) {
  // The hook attaches this object before the first message, so the map
  // sees WM_NCCREATE onwards and AfxDlgProc finds it at WM_INITDIALOG.
  afximpl::HookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, hWndParent, AfxDlgProc, 0);
  afximpl::UnhookWindowCreate();
  if (hWnd == NULL)
    return FALSE;
  // The hook cannot attach an object that already has a window. The new window is then destroyed
  // and the earlier one stays attached.
  if (m_hWnd != hWnd) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  if (pParentWnd != NULL)
    m_pParentWnd = pParentWnd;
  HINSTANCE hInst = NULL;
  LPCDLGTEMPLATE lpTemplate = LoadDialogTemplate(lpszTemplateName, &hInst);
  if (lpTemplate == NULL)
    return FALSE;
  return CreateFromTemplate(lpTemplate, hInst, m_pParentWnd->GetSafeHwnd());
}

INT_PTR CDialog::DoModal() {
  HINSTANCE hInst = NULL;
  LPCDLGTEMPLATE lpTemplate = LoadDialogTemplate(m_lpszTemplateName, &hInst);
  if (lpTemplate == NULL)
    return -1;

  // The owner is the parent's top-level window, disabled while we run.
  HWND hWndParent = m_pParentWnd->GetSafeHwnd();
  if (hWndParent != NULL)
    hWndParent = ::GetAncestor(hWndParent, GA_ROOT);
  // Stays FALSE when the owner was already disabled, for instance by an outer modal dialog, so
  // closing this one does not enable it too early.
  BOOL bEnableParent = FALSE;
  if (hWndParent != NULL && ::IsWindowEnabled(hWndParent)) {
    ::EnableWindow(hWndParent, FALSE);
    bEnableParent = TRUE;
  }

  // The caller gets -1 if creation fails, or if WM_QUIT ends the loop before EndDialog has stored
  // a result.
  m_nModalResult = -1;
  // Set before the window exists, because OnInitDialog runs inside CreateFromTemplate. An
  // EndDialog call there clears the flag again.
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateFromTemplate(lpTemplate, hInst, hWndParent)) {
    // OnInitDialog may already have ended the dialog.
    if (m_nFlags & WF_CONTINUEMODAL)
      RunModalLoop(MLF_SHOWONIDLE);
    if (m_hWnd != NULL)
      SetWindowPos(NULL, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);

  // The owner must be enabled before the dialog is destroyed; Windows passes over a disabled
  // window when it picks the next one to activate.
  if (bEnableParent)
    ::EnableWindow(hWndParent, TRUE);
  if (hWndParent != NULL && m_hWnd != NULL && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(hWndParent);
  // m_nModalResult is read after this call, so a dialog run with DoModal must not delete itself in
  // PostNcDestroy.
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  // As the class library does: the loop is told through a posted WM_NULL,
  // then Win32 ends the dialog on the calling thread. From another thread,
  // ::EndDialog hides the window through a call that the dialog's own thread
  // must answer, so the caller waits for that thread.
  ASSERT(::IsWindow(m_hWnd));
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  // TRUE lets the dialog manager set the initial focus. An override that sets the focus itself
  // returns FALSE.
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open, so the user can correct the input.
  if (!UpdateData(TRUE))
    return;
  EndDialog(IDOK);
}

// Skips UpdateData, so the members keep their old values. Escape and the close box arrive here as
// IDCANCEL too.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg))
    return TRUE;
  // Keyboard and mouse input to the dialog and its controls goes through
  // the dialog manager (Tab, Enter, Escape).
  return PreTranslateInput(pMsg);
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (message == WM_INITDIALOG) {
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    return pDlg != NULL ? pDlg->OnInitDialog() : TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// CDialogEx

IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

CDialogEx::CDialogEx() {}
CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}
CDialogEx::CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog(lpszTemplateName, pParentWnd) {}
CDialogEx::~CDialogEx() {}

// ---------------------------------------------------------------------------
// CButton

IMPLEMENT_DYNAMIC(CButton, CWnd)

CButton::~CButton() {}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(L"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { (void)lpDrawItemStruct; }

// Windows sends WM_DRAWITEM to the button's parent, whose OnDrawItem passes it back to this
// object. TRUE keeps the parent from handling it further.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM)
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult != NULL)
    *pResult = TRUE;
  return TRUE;
}
