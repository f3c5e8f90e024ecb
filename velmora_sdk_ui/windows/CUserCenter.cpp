/*
 * Shows the user-centre dialog on a thread of its own and opens the login window when Bind is
 * clicked. The host's callback hears only of the dialog's end, from the destructor; login windows
 * opened here report to the shared g_browser_callback instead.
 */
#include "windows/CUserCenter.h"

#include "engine_state.h"
#include "resources/resource.h"
#include "windows/browser_sdk_ui_callback.h"

#ifndef VELMORA_BIND_PAGE_URL
#define VELMORA_BIND_PAGE_URL L"https://account.velmora.example/t2/363/6513.html"
#endif

IMPLEMENT_DYNAMIC(CUserCenter, CDialogEx)

BEGIN_MESSAGE_MAP(CUserCenter, CDialogEx)
  ON_BN_CLICKED(IDC_BTN_BIND, &CUserCenter::OnBnClickedBind)
  ON_BN_CLICKED(IDC_BTN_FACEBOOK, &CUserCenter::OnBnClickedFacebook)
END_MESSAGE_MAP()

CUserCenter::CUserCenter(CWnd* pParent)
    : CDialogEx(IDD_USER_CENTER, pParent), m_callback(nullptr) {}

CUserCenter::~CUserCenter() {
  if (m_callback)
    m_callback->on_close(0);
}

void CUserCenter::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BTN_BIND, m_btnBind);
  DDX_Control(pDX, IDC_BTN_FACEBOOK, m_btnFacebook);
}

BOOL CUserCenter::OnInitDialog() {
  // Must come first: the base call runs DoDataExchange, which attaches the two buttons that are
  // set up below.
  CDialogEx::OnInitDialog();

  m_btnFacebook.SetImages(IDB_PNG_FACEBOOK, IDB_PNG_FACEBOOK_LARGE);
  // Follows SetImages, which has just sized the button to its image.
  m_btnFacebook.SetButtonSize(160, 40);

  // Pressed reuses the normal image and disabled the hover image.
  m_btnBind.SetStateImages(IDB_PNG_BIND, IDB_PNG_BIND_HOVER, IDB_PNG_BIND, IDB_PNG_BIND_HOVER);
  m_btnBind.SetButtonText(L"Bind");
  m_btnBind.SetButtonSize(72, 40);
  return TRUE;
}

void CUserCenter::OnBnClickedBind() {
  show_login_browser(g_browser_callback, VELMORA_BIND_PAGE_URL, L"en_gb");
}

void CUserCenter::OnBnClickedFacebook() {}

void show_user_center(sdk_ui_callback* callback) {
  CUserCenter* dlg = new CUserCenter(nullptr);
  dlg->m_callback = callback;
  HANDLE thread = ::CreateThread(nullptr, 0, DialogThreadProc, dlg, 0, nullptr);
  if (thread != nullptr)
    ::CloseHandle(thread);
  else
    delete dlg;  // never shown; the host still hears of its end
}
