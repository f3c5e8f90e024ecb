#pragma once

#include <afxwin.h>
#include <atlimage.h>

// An owner-drawn push button painted from PNG resources, blended with their
// alpha over the parent's pixels captured at the first paint.
class CPngButton : public CButton {
  DECLARE_DYNAMIC(CPngButton)

 public:
  CPngButton();
  virtual ~CPngButton();

  // Normal and disabled image; the look does not follow hover or press.
  void SetImages(UINT nNormalID, UINT nDisabledID);
  // One image per state.
  void SetStateImages(UINT nNormalID, UINT nHoverID, UINT nPressedID, UINT nDisabledID);
  BOOL SetButtonText(const CString& strText);
  void SetButtonSize(int nWidth, int nHeight);
  void SizeToImage();

 protected:
  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  void LoadPngImage(CImage& image, UINT nResID);
  void CaptureParentBackground();
  void ClearHover();

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

  // Slots: 0 disabled, 1 normal, 2 hover, 3 pressed.
  CImage m_images[4];
  CDC m_dcBk;
  BOOL m_bFirstDraw;
  BOOL m_bDrawText;
  BOOL m_bHasImages;
  int m_nImageMode;  // 0: two images, 1: four images
  BOOL m_bHover;
  BOOL m_bSelected;
};
