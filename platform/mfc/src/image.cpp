// ATL::CImage over GDI+ decoding and a bottom-up DIB section.
#include <atlimage.h>

#include <gdiplus.h>

#include <string.h>

namespace ATL {

namespace {

namespace gp = Gdiplus;
namespace gpflat = Gdiplus::DllExports;

// GDI+ starts on the first decode, never from DllMain. It is not shut
// down: the module may go away while the process (and GDI+) carries on.
bool EnsureGdiplus() {
  // The static initialiser runs once, even with several threads calling. A failed start is
  // remembered as well, so later loads fail without trying again.
  static const bool started = [] {
    ULONG_PTR token = 0;
    gp::GdiplusStartupInput input;
    return gp::GdiplusStartup(&token, &input, NULL) == gp::Ok;
  }();
  return started;
}

}  // namespace

CImage::CImage() noexcept
    : m_hBitmap(NULL),
      m_pBits(NULL),
      m_nWidth(0),
      m_nHeight(0),
      m_nPitch(0),
      m_nBPP(0),
      m_bHasAlphaChannel(false),
      m_hDC(NULL),
      m_nDCRefCount(0),
      m_hOldBitmap(NULL) {}

CImage::~CImage() noexcept { Destroy(); }

// The old image is destroyed first, so the object is empty after a failure, bad dimensions
// included. The bits are reachable through GetPixelAddress once this returns TRUE.
BOOL CImage::Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags) noexcept {
  Destroy();
  if (nWidth <= 0 || nHeight <= 0)
    return FALSE;
  // For 8 bpp and below, CreateDIBSection reads a colour table straight after the header. The
  // zeroed array gives it room for 256 entries, all black to begin with.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } bmi = {};
  bmi.header.biSize = sizeof(BITMAPINFOHEADER);
  bmi.header.biWidth = nWidth;
  bmi.header.biHeight = nHeight;  // positive: bottom-up, as ATL makes it
  bmi.header.biPlanes = 1;
  bmi.header.biBitCount = static_cast<WORD>(nBPP);
  bmi.header.biCompression = BI_RGB;
  void* pBits = NULL;
  HBITMAP hBitmap =
      ::CreateDIBSection(NULL, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS, &pBits, NULL, 0);
  if (hBitmap == NULL)
    return FALSE;

  // DIB rows are padded to a multiple of 4 bytes. Width 5 at 24 bpp is 120 bits: (120 + 31) / 32 =
  // 4 words, so 16 bytes for 15 bytes of pixels.
  const int nStride = ((nWidth * nBPP + 31) / 32) * 4;
  m_hBitmap = hBitmap;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_nBPP = nBPP;
  // Top row first: the last row in memory, walking backwards.
  m_pBits = static_cast<BYTE*>(pBits) + static_cast<ptrdiff_t>(nHeight - 1) * nStride;
  m_nPitch = -nStride;
  // Draw chooses between blending and plain copying by this flag. Without createAlphaChannel, a
  // 32-bpp image is copied as opaque.
  m_bHasAlphaChannel = nBPP == 32 && (dwFlags & createAlphaChannel) != 0;
  return TRUE;
}

void CImage::Destroy() noexcept {
  if (m_hBitmap == NULL)
    return;
  // A DC from GetDC may still hold the bitmap, and GDI does not delete a selected bitmap. It is
  // therefore selected out and the DC deleted first.
  if (m_hDC != NULL) {
    ::SelectObject(m_hDC, m_hOldBitmap);
    ::DeleteDC(m_hDC);
    m_hDC = NULL;
    m_nDCRefCount = 0;
  }
  ::DeleteObject(Detach());
}

// The caller becomes the owner of the returned bitmap. Clearing the size and pointer fields leaves
// an empty image that Create or Load can fill again.
HBITMAP CImage::Detach() noexcept {
  HBITMAP hBitmap = m_hBitmap;
  m_hBitmap = NULL;
  m_pBits = NULL;
  m_nWidth = m_nHeight = m_nPitch = m_nBPP = 0;
  m_bHasAlphaChannel = false;
  return hBitmap;
}

HRESULT CImage::Load(IStream* pStream) noexcept {
  if (pStream == NULL || !EnsureGdiplus())
    return E_FAIL;
  gp::GpBitmap* pBitmap = NULL;
  if (gpflat::GdipCreateBitmapFromStream(pStream, &pBitmap) != gp::Ok || pBitmap == NULL)
    return E_FAIL;
  const HRESULT hr = LoadFromGdiplusBitmap(pBitmap);
  gpflat::GdipDisposeImage(pBitmap);
  return hr;
}

// GDI+ keeps the file open as long as its bitmap exists. The pixels are copied into the DIB
// section, so disposing of that bitmap frees the file before this returns.
HRESULT CImage::Load(LPCTSTR pszFileName) noexcept {
  if (pszFileName == NULL || !EnsureGdiplus())
    return E_FAIL;
  gp::GpBitmap* pBitmap = NULL;
  if (gpflat::GdipCreateBitmapFromFile(pszFileName, &pBitmap) != gp::Ok || pBitmap == NULL)
    return E_FAIL;
  const HRESULT hr = LoadFromGdiplusBitmap(pBitmap);
  gpflat::GdipDisposeImage(pBitmap);
  return hr;
}

// Leaves disposal of the GDI+ bitmap to the caller. If the size or format cannot be read, the
// current image is untouched; a failure after that point leaves the object empty.
HRESULT CImage::LoadFromGdiplusBitmap(void* pGpBitmap) noexcept {
  gp::GpBitmap* pBitmap = static_cast<gp::GpBitmap*>(pGpBitmap);
  UINT width = 0, height = 0;
  gp::PixelFormat srcFormat = 0;
  if (gpflat::GdipGetImageWidth(pBitmap, &width) != gp::Ok ||
      gpflat::GdipGetImageHeight(pBitmap, &height) != gp::Ok ||
      gpflat::GdipGetImagePixelFormat(pBitmap, &srcFormat) != gp::Ok || width == 0 || height == 0)
    return E_FAIL;

  // An alpha channel gives 32 bpp with alpha (straight, not premultiplied);
  // everything else is taken as 24-bpp truecolour.
  const bool hasAlpha = (srcFormat & PixelFormatAlpha) != 0;
  const gp::PixelFormat destFormat = hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  const int nBPP = hasAlpha ? 32 : 24;

  if (!Create(static_cast<int>(width), static_cast<int>(height), nBPP, hasAlpha ? createAlphaChannel : 0))
    return E_FAIL;

  gp::Rect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  gp::BitmapData data = {};
  // LockBits converts the pixels to destFormat, so the copy below needs no case for each source
  // format.
  if (gpflat::GdipBitmapLockBits(pBitmap, &rect, gp::ImageLockModeRead, destFormat, &data) != gp::Ok) {
    Destroy();
    return E_FAIL;
  }
  // Counts the pixel bytes without row padding, since the two bitmaps may have different strides.
  // Five pixels at 24 bpp give 15 bytes.
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(nBPP / 8);
  for (UINT y = 0; y < height; ++y) {
    const BYTE* src = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
    // GetPixelAddress takes row 0 as the top one and walks backwards in memory, which turns the
    // top-down source into the bottom-up DIB.
    memcpy(GetPixelAddress(0, static_cast<int>(y)), src, rowBytes);
  }
  gpflat::GdipBitmapUnlockBits(pBitmap, &data);
  ::GdiFlush();
  return S_OK;
}

// m_nPitch is negative. With 3 rows of 16 bytes, m_pBits is 32 bytes into the block, so row 0 is
// at offset 32 and row 2 at 32 - 32 = 0. Coordinates are not checked.
void* CImage::GetPixelAddress(int x, int y) noexcept {
  return static_cast<BYTE*>(m_pBits) + static_cast<ptrdiff_t>(y) * m_nPitch + (x * m_nBPP) / 8;
}

const void* CImage::GetPixelAddress(int x, int y) const noexcept {
  return static_cast<const BYTE*>(m_pBits) + static_cast<ptrdiff_t>(y) * m_nPitch + (x * m_nBPP) / 8;
}

COLORREF CImage::GetPixel(int x, int y) const noexcept {
  // Without an outstanding GetDC, each call creates and deletes a memory DC. A loop over many
  // pixels is faster inside its own GetDC and ReleaseDC pair.
  HDC hDC = GetDC();
  const COLORREF color = ::GetPixel(hDC, x, y);
  ReleaseDC();
  return color;
}

void CImage::SetPixel(int x, int y, COLORREF color) noexcept {
  HDC hDC = GetDC();
  ::SetPixel(hDC, x, y, color);
  ReleaseDC();
}

// A bitmap can be selected into only one DC at a time, so nested callers share one and are
// counted. Each successful call needs its own ReleaseDC.
HDC CImage::GetDC() const noexcept {
  if (m_hBitmap == NULL)
    return NULL;
  if (m_nDCRefCount++ == 0) {
    m_hDC = ::CreateCompatibleDC(NULL);
    m_hOldBitmap = static_cast<HBITMAP>(::SelectObject(m_hDC, m_hBitmap));
  }
  return m_hDC;
}

void CImage::ReleaseDC() const noexcept {
  // Calls without a matching GetDC are ignored, which covers GetPixel on an empty image. The last
  // release selects the bitmap out before deleting the DC.
  if (m_nDCRefCount <= 0 || --m_nDCRefCount != 0)
    return;
  ::SelectObject(m_hDC, m_hOldBitmap);
  ::DeleteDC(m_hDC);
  m_hDC = NULL;
  m_hOldBitmap = NULL;
}

// The other Draw overloads end up here. They fill in the image's full size for whatever the caller
// left out, and this one rejects an empty image.
BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight) const noexcept {
  if (m_hBitmap == NULL || hDestDC == NULL)
    return FALSE;
  HDC hSrcDC = GetDC();
  BOOL bResult;
  if (m_bHasAlphaChannel) {
    // Per-pixel alpha over premultiplied colour.
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    bResult = ::AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, hSrcDC, xSrc, ySrc, nSrcWidth,
                           nSrcHeight, bf);
  } else {
    bResult = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, hSrcDC, xSrc, ySrc, nSrcWidth,
                           nSrcHeight, SRCCOPY);
  }
  ReleaseDC();
  return bResult;
}

BOOL CImage::Draw(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc) const noexcept {
  return Draw(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left, rectDest.bottom - rectDest.top,
              rectSrc.left, rectSrc.top, rectSrc.right - rectSrc.left, rectSrc.bottom - rectSrc.top);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest) const noexcept {
  return Draw(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, const POINT& pointDest) const noexcept {
  return Draw(hDestDC, pointDest.x, pointDest.y);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const noexcept {
  return Draw(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, const RECT& rectDest) const noexcept {
  return Draw(hDestDC, rectDest.left, rectDest.top, rectDest.right - rectDest.left,
              rectDest.bottom - rectDest.top, 0, 0, m_nWidth, m_nHeight);
}

}  // namespace ATL
