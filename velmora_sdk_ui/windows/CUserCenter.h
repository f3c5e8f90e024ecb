#pragma once

#include <afxdialogex.h>

#include "velmora_sdk_ui.h"
#include "windows/CPngButton.h"

// The user-centre dialog: two image buttons; Bind opens the login window.
class CUserCenter : public CDialogEx {
  DECLARE_DYNAMIC(CUserCenter)

 public:
  explicit CUserCenter(CWnd* pParent = nullptr);
  virtual ~CUserCenter();

  BOOL OnInitDialog() override;

  sdk_ui_callback* m_callback;
  CPngButton m_btnFacebook;
  CPngButton m_btnBind;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void OnBnClickedBind();
  afx_msg void OnBnClickedFacebook();

  DECLARE_MESSAGE_MAP()
};
