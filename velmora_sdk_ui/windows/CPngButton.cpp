/*
 * Paints a push button from PNG resources with alpha, over a copy of what the parent shows behind
 * it. SetImages or SetStateImages fills the image slots and picks the mode; mouse and focus
 * messages keep m_bHover current and invalidate the button, and DrawItem turns mode, hover,
 * pressed and enabled state into one slot. The parent's pixels are captured once, at the first
 * paint, and reused for each later one.
 */
#include "windows/CPngButton.h"

#include <commctrl.h>
#include <objidl.h>

#include <cstring>

namespace {

// Indexes into m_images. The id array in SetStateImages is laid out in this same order, so the two
// must change together.
enum ImageSlot { kDisabled = 0, kNormal = 1, kHover = 2, kPressed = 3 };

}  // namespace

IMPLEMENT_DYNAMIC(CPngButton, CButton)

BEGIN_MESSAGE_MAP(CPngButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_MOUSELEAVE, &CPngButton::OnMouseLeave)
END_MESSAGE_MAP()

CPngButton::CPngButton()
    : m_bFirstDraw(TRUE),
      m_bDrawText(FALSE),
      m_bHasImages(FALSE),
      m_nImageMode(0),
      m_bHover(FALSE),
      m_bSelected(FALSE) {}

CPngButton::~CPngButton() {
  // The captured bitmap stays selected in m_dcBk for the button's life.
  if (m_dcBk.GetSafeHdc() != nullptr) {
    // The bitmap handle is fetched first and deleted last, since GDI does not delete a bitmap that
    // is still selected into a device context.
    HGDIOBJ bitmap = ::GetCurrentObject(m_dcBk.GetSafeHdc(), OBJ_BITMAP);
    m_dcBk.DeleteDC();
    if (bitmap != nullptr)
      ::DeleteObject(bitmap);
  }
}

void CPngButton::PreSubclassWindow() {
  // A button attached from a dialog template may lack this style, and without it Windows sends no
  // draw request and DrawItem would not run.
  ModifyStyle(0, BS_OWNERDRAW, 0);
  CButton::PreSubclassWindow();
}

// Hover and pressed slots are not filled; in mode 0 DrawItem shows the normal image for every
// enabled state. The button takes that image's size, so a different size must be set afterwards.
void CPngButton::SetImages(UINT nNormalID, UINT nDisabledID) {
  m_bHasImages = TRUE;
  LoadPngImage(m_images[kDisabled], nDisabledID);
  LoadPngImage(m_images[kNormal], nNormalID);
  m_nImageMode = 0;
  SizeToImage();
}

void CPngButton::SetStateImages(UINT nNormalID, UINT nHoverID, UINT nPressedID,
                                UINT nDisabledID) {
  m_bHasImages = TRUE;
  const UINT ids[4] = {nDisabledID, nNormalID, nHoverID, nPressedID};
  for (int slot = 0; slot < 4; ++slot) {
    // Emptied first, so an image that fails to load leaves its slot empty and not with the old
    // picture; DrawItem skips empty slots.
    if (!m_images[slot].IsNull())
      m_images[slot].Destroy();
    LoadPngImage(m_images[slot], ids[slot]);
  }
  m_nImageMode = 1;
  SizeToImage();
}

BOOL CPngButton::SetButtonText(const CString& strText) {
  SetWindowText(strText);
  m_bDrawText = TRUE;
  return TRUE;
}

void CPngButton::SetButtonSize(int nWidth, int nHeight) {
  SetWindowPos(nullptr, -1, -1, nWidth, nHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CPngButton::SizeToImage() {
  if (m_images[kNormal].IsNull())
    return;
  SetWindowPos(nullptr, -1, -1, m_images[kNormal].GetWidth(), m_images[kNormal].GetHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CPngButton::LoadPngImage(CImage& image, UINT nResID) {
  HINSTANCE hInst = AfxGetResourceHandle();
  HRSRC hRsrc = ::FindResourceW(hInst, MAKEINTRESOURCEW(nResID), L"PNG");
  if (hRsrc == nullptr)
    return;
  const DWORD len = ::SizeofResource(hInst, hRsrc);
  HGLOBAL hRes = ::LoadResource(hInst, hRsrc);
  if (hRes == nullptr)
    return;
  const void* lpRsrc = ::LockResource(hRes);
  if (lpRsrc == nullptr) {
    ::FreeResource(hRes);
    return;
  }

  HGLOBAL hMem = ::GlobalAlloc(GMEM_FIXED, len);
  if (hMem == nullptr) {
    ::FreeResource(hRes);
    return;
  }
  std::memcpy(::GlobalLock(hMem), lpRsrc, len);
  // CImage reads from a stream, so the resource is copied into global memory first. FALSE means
  // the stream does not own that memory, which is why it is freed here, after the stream is
  // released.
  IStream* pstm = nullptr;
  if (::CreateStreamOnHGlobal(hMem, FALSE, &pstm) != S_OK || pstm == nullptr) {
    ::GlobalUnlock(hMem);
    ::GlobalFree(hMem);
    ::FreeResource(hRes);
    return;
  }

  // Only now that the data is in hand does the slot lose its old image.
  image.Destroy();
  image.Load(pstm);

  pstm->Release();
  ::GlobalUnlock(hMem);
  ::GlobalFree(hMem);
  ::FreeResource(hRes);

  // AlphaBlend with AC_SRC_ALPHA wants premultiplied colour.
  if (!image.IsNull() && image.GetBPP() == 32) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      for (int y = 0; y < image.GetHeight(); ++y) {
        unsigned char* pixel = static_cast<unsigned char*>(image.GetPixelAddress(x, y));
        // Each colour is scaled by alpha: 200 at alpha 128 becomes 200 * 128 / 255 = 100, and at
        // alpha 0 it becomes 0. The product is formed in unsigned, as it would not fit in a byte.
        const unsigned alpha = pixel[3];
        pixel[0] = static_cast<unsigned char>(pixel[0] * alpha / 255);
        pixel[1] = static_cast<unsigned char>(pixel[1] * alpha / 255);
        pixel[2] = static_cast<unsigned char>(pixel[2] * alpha / 255);
      }
    }
  }
}

void CPngButton::CaptureParentBackground() {
  CRect rc;
  GetWindowRect(&rc);
  const int w = rc.Width();
  const int h = rc.Height();

  CDC* pDC = GetDC();
  CWnd* pParent = GetParent();
  CDC* pParentDC = pParent->GetDC();

  // The button's client origin in the parent's coordinates, which is where the copy starts.
  CPoint pt(0, 0);
  MapWindowPoints(pParent, &pt, 1);

  if (m_dcBk.GetSafeHdc() == nullptr)
    m_dcBk.CreateCompatibleDC(pDC);

  CBitmap memBitmap;
  memBitmap.CreateCompatibleBitmap(pDC, w, h);
  m_dcBk.SelectObject(&memBitmap);
  memBitmap.Detach();  // stays selected in m_dcBk; freed with the button

  m_dcBk.BitBlt(0, 0, w, h, pParentDC, pt.x, pt.y, SRCCOPY);

  pParent->ReleaseDC(pParentDC);
  ReleaseDC(pDC);
}

void CPngButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  m_bSelected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;

  if (m_bFirstDraw) {
    CaptureParentBackground();
    // Cleared before the nested call, which would otherwise capture and recurse without end. It is
    // not set again, so a later move or resize keeps the old background.
    m_bFirstDraw = FALSE;
    DrawItem(lpDrawItemStruct);
    return;
  }

  CRect rc;
  GetWindowRect(&rc);
  const int w = rc.Width();
  const int h = rc.Height();

  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  CDC MemDC;
  MemDC.CreateCompatibleDC(pDC);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(pDC, w, h);
  CBitmap* pOldBitmap = MemDC.SelectObject(&bmp);

  MemDC.BitBlt(0, 0, w, h, &m_dcBk, 0, 0, SRCCOPY);

  // -1 draws no image, which leaves a mode 0 button without images as background and caption. The
  // pressed image needs hover as well, so dragging off a held button shows the normal one; a
  // disabled button without its own image uses the normal one.
  int slot = -1;
  if (IsWindowEnabled()) {
    if (m_nImageMode == 0) {
      if (m_bHasImages)
        slot = kNormal;
    } else if (!m_bHover) {
      slot = kNormal;
    } else {
      slot = m_bSelected ? kPressed : kHover;
    }
  } else {
    slot = m_images[kDisabled].IsNull() ? kNormal : kDisabled;
  }
  if (slot >= 0 && !m_images[slot].IsNull())
    m_images[slot].Draw(MemDC.GetSafeHdc(), 0, 0);

  if (m_bDrawText) {
    CString sTitle;
    GetWindowText(sTitle);
    MemDC.SetBkMode(TRANSPARENT);
    MemDC.SetTextColor(RGB(0, 0, 0));
    CRect captionRect(lpDrawItemStruct->rcItem);
    // Raises the caption by one pixel. DT_VCENTER works only together with DT_SINGLELINE.
    captionRect.top -= 1;
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(MemDC.GetSafeHdc(), font) : nullptr;
    MemDC.DrawText(sTitle, &captionRect, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE);
    if (oldFont != nullptr)
      ::SelectObject(MemDC.GetSafeHdc(), oldFont);
  }

  // The finished picture reaches the screen in one copy, so the separate layers do not flicker.
  pDC->BitBlt(0, 0, w, h, &MemDC, 0, 0, SRCCOPY);

  MemDC.SelectObject(pOldBitmap);
  bmp.DeleteObject();
  MemDC.DeleteDC();
}

// Reports the background as erased without painting, because DrawItem covers the whole button.
BOOL CPngButton::OnEraseBkgnd(CDC* pDC) {
  return TRUE;
}

void CPngButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);

  ClientToScreen(&point);
  // While the left button is held the control has the mouse capture and gets moves from outside
  // its area too, so the window under the cursor is checked in screen coordinates.
  CWnd* pWnd = WindowFromPoint(point);

  // A drag that enters with the left button already down does not light the button up.
  if ((nFlags & MK_LBUTTON) && !m_bHover)
    return;

  if (pWnd != nullptr && pWnd->GetSafeHwnd() == GetSafeHwnd()) {
    if (!m_bHover) {
      m_bHover = TRUE;
      Invalidate(TRUE);
      // A leave request is used up by one WM_MOUSELEAVE, so it is made anew each time hover
      // begins.
      TRACKMOUSEEVENT csTME;
      csTME.cbSize = sizeof(csTME);
      csTME.dwFlags = TME_LEAVE;
      csTME.hwndTrack = GetSafeHwnd();
      csTME.dwHoverTime = 0;
      ::_TrackMouseEvent(&csTME);
    }
  } else {
    ClearHover();
  }
}

LRESULT CPngButton::OnMouseLeave(WPARAM wParam, LPARAM lParam) {
  ClearHover();
  return 0;
}

void CPngButton::OnKillFocus(CWnd* pNewWnd) {
  CButton::OnKillFocus(pNewWnd);
  ClearHover();
}

void CPngButton::ClearHover() {
  if (m_bHover) {
    m_bHover = FALSE;
    Invalidate(TRUE);
  }
}
