// GDI wrappers: CGdiObject and its kinds, CDC and the window DCs.
#include "afximpl.h"

// ---------------------------------------------------------------------------
// GDI objects

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

static HGDIOBJ SafeHandleOf(const CGdiObject* pObject) { return pObject != NULL ? pObject->m_hObject : NULL; }
HGDIOBJ CGdiObject::GetSafeHandle() const { return SafeHandleOf(this); }

// Looks only in this thread's table of temporary wrappers. A handle that some CFont or CBitmap
// already owns therefore gets a second wrapper here, not the owner's address. Callers must not
// delete the result or keep it past the idle step of the message loop.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (hObject == NULL)
    return NULL;
  auto& temps = afximpl::GetThreadState().tempGdiObjects;
  auto it = temps.find(hObject);
  if (it != temps.end())
    return it->second;
  CGdiObject* pObject = new CGdiObject;
  pObject->m_hObject = hObject;
  temps.emplace(hObject, pObject);
  return pObject;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == NULL)
    return FALSE;
  m_hObject = hObject;
  return TRUE;
}

// Ownership passes to the caller: with m_hObject NULL, the destructor has nothing left to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ hObject = m_hObject;
  m_hObject = NULL;
  return hObject;
}

// The handle is cleared before the GDI call, so a second call returns FALSE and the destructor
// does not delete twice. An object still selected into a DC must be selected out first.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == NULL)
    return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }

// The destructor will pass the stock handle to ::DeleteObject, which Windows documents as
// harmless.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

// Pass a window or screen DC. A new memory DC holds a monochrome bitmap, and a bitmap made
// compatible with that is monochrome too.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  // The zeroed structure supplies the terminator when a long face name is cut to LF_FACESIZE - 1
  // characters.
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFaceName != NULL)
    wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  // The resolution turns points into pixels: size 90 (9 points) at 96 dpi gives 90 * 96 / 720 =
  // 12, stored as -12. The minus sign asks for character height rather than cell height.
  HDC hDC = pDC != NULL ? pDC->m_hAttribDC : ::GetDC(NULL);
  // nPointSize is in tenths of a point.
  lf.lfHeight = -::MulDiv(nPointSize, ::GetDeviceCaps(hDC, LOGPIXELSY), 720);
  if (pDC == NULL)
    ::ReleaseDC(NULL, hDC);
  return CreateFontIndirect(&lf);
}

// ---------------------------------------------------------------------------
// CDC

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CDC::~CDC() {
  // The window DC classes detach in their own destructors, which run first. They leave NULL here,
  // because their DCs must be released, not deleted.
  if (m_hDC != NULL)
    ::DeleteDC(Detach());
}

static HDC SafeHdcOf(const CDC* pDC) { return pDC != NULL ? pDC->m_hDC : NULL; }
HDC CDC::GetSafeHdc() const { return SafeHdcOf(this); }

CDC* PASCAL CDC::FromHandle(HDC hDC) {
  if (hDC == NULL)
    return NULL;
  auto& temps = afximpl::GetThreadState().tempDCs;
  auto it = temps.find(hDC);
  if (it != temps.end())
    return it->second;
  CDC* pDC = new CDC;
  pDC->m_hDC = pDC->m_hAttribDC = hDC;
  temps.emplace(hDC, pDC);
  return pDC;
}

BOOL CDC::Attach(HDC hDC) {
  if (hDC == NULL)
    return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC hDC = m_hDC;
  m_hDC = m_hAttribDC = NULL;
  return hDC;
}

// A NULL pDC gives a memory DC compatible with the screen. It holds a 1x1 monochrome bitmap until
// a real one is selected.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }

BOOL CDC::DeleteDC() {
  if (m_hDC == NULL)
    return FALSE;
  return ::DeleteDC(Detach());
}

// Returns a temporary wrapper for the object that was selected before. Select that one back before
// deleting pObject or the DC.
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->GetSafeHandle()));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return static_cast<CBitmap*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pBitmap->GetSafeHandle())));
}

CFont* CDC::SelectObject(CFont* pFont) {
  return static_cast<CFont*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pFont->GetSafeHandle())));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  return static_cast<CBrush*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pBrush->GetSafeHandle())));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

CGdiObject* CDC::SelectStockObject(int nIndex) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// pSrcDC may be NULL for raster operations that use no source, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight,
                      dwRop);
}

// Measures with the font selected in m_hAttribDC and treats the text as one line. If the call
// fails, the zeroed size is returned.
CSize CDC::GetTextExtent(const CString& str) const {
  SIZE size = {};
  ::GetTextExtentPoint32W(m_hAttribDC, str.GetString(), str.GetLength(), &size);
  return CSize(size);
}

// Drawing an empty string with ETO_OPAQUE fills the rectangle with the background colour, so no
// brush is needed. The DC keeps clr as its background colour afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // Right and bottom are exclusive: x 10, y 20, cx 100, cy 50 becomes {10, 20, 110, 70}.
  const RECT rect = {x, y, x + cx, y + cy};
  FillSolidRect(&rect, clr);
}

// The window handle is kept because ReleaseDC needs the same one again. A NULL window gives the DC
// of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// For use while handling WM_PAINT: BeginPaint validates the update region. m_ps has to live until
// the destructor hands it to EndPaint.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(pWnd->GetSafeHwnd()) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // EndPaint has already given the DC back, so ~CDC must find NULL and not delete it.
  Detach();
}
