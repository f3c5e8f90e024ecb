#pragma once

#include <afxdialogex.h>

#include "cef/ClientHandler.h"
#include "velmora_sdk_ui.h"

// The login window: a modal dialog whose client area is one engine browser.
class BrowserDlg : public CDialogEx {
  DECLARE_DYNAMIC(BrowserDlg)

 public:
  explicit BrowserDlg(CWnd* pParent = nullptr);
  virtual ~BrowserDlg();

  // A freed window's block is given back only after later windows have been
  // freed, so a stale close_context names no live window. These hide all of
  // CObject's forms, so each of them is declared again: the file-and-line
  // pair is what DEBUG_NEW calls in a debug build.
  static void* PASCAL operator new(size_t size);
  static void* PASCAL operator new(size_t size, void* place);
  static void* PASCAL operator new(size_t size, LPCSTR fileName, int line);
  static void PASCAL operator delete(void* block);
  static void PASCAL operator delete(void* block, void* place);
  static void PASCAL operator delete(void* block, LPCSTR fileName, int line);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnInitDialog() override;

  BOOL CreateCefBrowser();

  // The client's receiver of bridge records (engine UI thread).
  static int BrowserMessageCallback(browser_callback_message* message);
  int HandleBrowserMessage(browser_callback_message* message);
  // The close function handed to the host in sdk_ui_callback::close_function.
  static void OnHostCommand(void* context, const wchar_t* command, void* reserved);

  sdk_ui_callback* m_callback;
  CefRefPtr<ClientHandler> m_handler;
  CString m_url;
  bool m_bShown;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()
};
