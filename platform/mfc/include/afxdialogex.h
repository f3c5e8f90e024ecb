// CDialogEx: the extended dialog; here it adds nothing to CDialog that code
// in this project relies on.
#pragma once

#include "afxwin.h"

class CDialogEx : public CDialog {
  DECLARE_DYNAMIC(CDialogEx)

 public:
  CDialogEx();
  explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = NULL);
  explicit CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  virtual ~CDialogEx();

  DECLARE_MESSAGE_MAP()
};
