// ATL::CImage: a DIB section decoded through GDI+ (started on first use),
// drawn with AlphaBlend when it carries an alpha channel.
//
// Layout, as ATL gives it: the DIB is bottom-up, GetBits() points at the
// top row and GetPitch() is negative. A decoded 32-bpp image holds BGRA
// bytes that are NOT premultiplied; premultiplying before Draw is the
// caller's business.
#pragma once

#include <windows.h>
#include <objidl.h>

namespace ATL {

class CImage {
 public:
  static const DWORD createAlphaChannel = 0x01;

  CImage() noexcept;
  virtual ~CImage() noexcept;

  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  operator HBITMAP() const noexcept { return m_hBitmap; }

  BOOL Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags = 0) noexcept;
  void Destroy() noexcept;
  HBITMAP Detach() noexcept;
  bool IsNull() const noexcept { return m_hBitmap == NULL; }
  bool IsDIBSection() const noexcept { return m_hBitmap != NULL; }

  HRESULT Load(LPCTSTR pszFileName) noexcept;
  HRESULT Load(IStream* pStream) noexcept;

  int GetWidth() const noexcept { return m_nWidth; }
  int GetHeight() const noexcept { return m_nHeight; }
  int GetBPP() const noexcept { return m_nBPP; }
  int GetPitch() const noexcept { return m_nPitch; }
  void* GetBits() noexcept { return m_pBits; }
  const void* GetBits() const noexcept { return m_pBits; }
  void* GetPixelAddress(int x, int y) noexcept;
  const void* GetPixelAddress(int x, int y) const noexcept;
  COLORREF GetPixel(int x, int y) const noexcept;
  void SetPixel(int x, int y, COLORREF color) noexcept;
  void SetHasAlphaChannel(bool bHasAlphaChannel) noexcept { m_bHasAlphaChannel = bHasAlphaChannel; }

  // A memory DC with the image selected; calls nest, ReleaseDC ends each.
  HDC GetDC() const noexcept;
  void ReleaseDC() const noexcept;

  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
            int nSrcWidth, int nSrcHeight) const noexcept;
  BOOL Draw(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc) const noexcept;
  BOOL Draw(HDC hDestDC, int xDest, int yDest) const noexcept;
  BOOL Draw(HDC hDestDC, const POINT& pointDest) const noexcept;
  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const noexcept;
  BOOL Draw(HDC hDestDC, const RECT& rectDest) const noexcept;

 private:
  HRESULT LoadFromGdiplusBitmap(void* pBitmap) noexcept;

  HBITMAP m_hBitmap;
  void* m_pBits;
  int m_nWidth;
  int m_nHeight;
  int m_nPitch;
  int m_nBPP;
  bool m_bHasAlphaChannel;

  mutable HDC m_hDC;
  mutable int m_nDCRefCount;
  mutable HBITMAP m_hOldBitmap;
};

}  // namespace ATL

using ATL::CImage;
