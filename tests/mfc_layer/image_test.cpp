// CImage: PNG decoding through GDI+ (which the layer starts itself), the
// DIB layout, and Draw blending an alpha image but copying any other.
#include <afxwin.h>
#include <atlimage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_resource.h"

namespace {

// Decodes small PNG fixtures and compares their pixels with the tables below, then draws images
// and reads the result back. Bytes go from a resource into a vector, from there into a memory
// stream, and from the stream into a CImage. The drawing tests add an off-screen canvas with a
// known background, so blending and plain copying give different colours. The alpha table holds
// straight colours; the blending test premultiplies the image itself before drawing.
struct Rgba {
  BYTE r, g, b, a;
};

// The fixtures' pixels (data/make_test_pngs.py), top row first.
const Rgba kRgba[2][3] = {
    {{255, 0, 0, 255}, {0, 0, 255, 128}, {0, 255, 0, 0}},
    {{200, 100, 50, 64}, {10, 20, 30, 255}, {255, 255, 255, 192}},
};
// The alpha values here are filler: the tests that use this table compare only the colours.
const Rgba kRgb[2][3] = {
    {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}},
    {{100, 110, 120, 255}, {130, 140, 150, 255}, {250, 240, 230, 255}},
};

// Returns an empty vector when the resource is not found. Resource memory belongs to the module,
// so it is copied out and not freed.
std::vector<BYTE> PngResource(UINT id) {
  HMODULE module = ::GetModuleHandleW(NULL);
  HRSRC res = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (res == NULL)
    return {};
  const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, res)));
  return std::vector<BYTE>(data, data + ::SizeofResource(module, res));
}

// A stream over a copy of the bytes, as the library makes one.
IStream* StreamOver(const std::vector<BYTE>& bytes) {
  // CreateStreamOnHGlobal needs a movable block. Passing TRUE there gives the block to the stream,
  // so releasing the stream also frees the memory.
  HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(::GlobalLock(mem), bytes.data(), bytes.size());
  ::GlobalUnlock(mem);
  IStream* stream = nullptr;
  ::CreateStreamOnHGlobal(mem, TRUE, &stream);
  return stream;
}

HRESULT LoadFromResource(CImage& image, UINT id) {
  IStream* stream = StreamOver(PngResource(id));
  if (stream == nullptr)
    return E_FAIL;
  const HRESULT hr = image.Load(stream);
  // Released before the image is used, so the later pixel checks also show that the image does not
  // depend on the stream.
  stream->Release();
  return hr;
}

// Needs a 32-bpp image, since p[3] is read as alpha, and must run once per image because a second
// pass would darken it again. Division truncates: 200 at alpha 64 becomes 12800 / 255 = 50.
void Premultiply(CImage& image) {
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      BYTE* p = static_cast<BYTE*>(image.GetPixelAddress(x, y));
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<BYTE>(p[i] * p[3] / 255);
    }
  }
}

TEST(ImageTest, AlphaPngDecodesTo32BppStraightBgraBottomUp) {
  CImage image;
  ASSERT_EQ(LoadFromResource(image, IDR_PNG_RGBA), S_OK);
  ASSERT_FALSE(image.IsNull());
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetBPP(), 32);
  EXPECT_EQ(image.GetPitch(), -12);  // bottom-up, as ATL gives it
  // GetBits gives the top row, which lies last in memory; the next row down is 12 bytes lower.
  EXPECT_EQ(image.GetBits(), image.GetPixelAddress(0, 0));
  EXPECT_EQ(static_cast<BYTE*>(image.GetPixelAddress(0, 1)), static_cast<BYTE*>(image.GetBits()) - 12);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const BYTE* p = static_cast<const BYTE*>(image.GetPixelAddress(x, y));
      // Straight means colour survives zero alpha: pixel (2, 0) must still have green 255, which
      // premultiplied data would have lost.
      const Rgba& want = kRgba[y][x];
      EXPECT_EQ(p[0], want.b);
      EXPECT_EQ(p[1], want.g);
      EXPECT_EQ(p[2], want.r);
      EXPECT_EQ(p[3], want.a);
    }
  }
}

TEST(ImageTest, OpaquePngDecodesTo24Bpp) {
  CImage image;
  ASSERT_EQ(LoadFromResource(image, IDR_PNG_RGB), S_OK);
  EXPECT_EQ(image.GetBPP(), 24);
  EXPECT_EQ(image.GetPitch(), -12);  // 9 bytes padded to 12
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const BYTE* p = static_cast<const BYTE*>(image.GetPixelAddress(x, y));
      const Rgba& want = kRgb[y][x];
      EXPECT_EQ(p[0], want.b);
      EXPECT_EQ(p[1], want.g);
      EXPECT_EQ(p[2], want.r);
      EXPECT_EQ(image.GetPixel(x, y), RGB(want.r, want.g, want.b));
    }
  }
}

TEST(ImageTest, LoadsFromAFileAndRejectsWhatIsNoImage) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  ::GetTempPathW(MAX_PATH, dir);
  ::GetTempFileNameW(dir, L"img", 0, path);
  const std::vector<BYTE> bytes = PngResource(IDR_PNG_RGBA);
  // GetTempFileNameW has already created an empty file under this name, hence CREATE_ALWAYS. Its
  // extension is .tmp, so the format has to be recognised from the content.
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
  ::CloseHandle(file);

  CImage fromFile;
  EXPECT_EQ(fromFile.Load(path), S_OK);
  EXPECT_EQ(fromFile.GetBPP(), 32);
  EXPECT_EQ(fromFile.GetWidth(), 3);
  ::DeleteFileW(path);

  CImage garbage;
  const std::vector<BYTE> notPng(64, 0x5A);
  IStream* stream = StreamOver(notPng);
  EXPECT_TRUE(FAILED(garbage.Load(stream)));
  stream->Release();
  EXPECT_TRUE(garbage.IsNull());
}

// Draws the image at (1, 1) on a 32-bpp DIB filled with kBack and reads
// the pixels back.
const COLORREF kBack = RGB(0, 100, 200);

// The 3 by 2 image drawn at (1, 1) covers x 1 to 3 and y 1 to 2, leaving background on all sides
// of this 6 by 4 bitmap.
struct Canvas {
  Canvas() {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = 6;
    bmi.bmiHeader.biHeight = 4;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc.CreateCompatibleDC(nullptr);
    bitmap.Attach(::CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, &bits, NULL, 0));
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 6, 4, kBack);
  }
  // Members are destroyed in reverse order, the bitmap before the DC, and GDI does not delete a
  // bitmap that is still selected, so it is deselected first.
  ~Canvas() { dc.SelectObject(old); }

  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
};

// Takes a straight source colour. Both terms truncate: green 100 at alpha 64 over 100 gives 25 +
// 74 = 99, not 100.
int Blend(int src, int alpha, int dst) { return src * alpha / 255 + dst * (255 - alpha) / 255; }

// The tolerance of 2 absorbs rounding differences between Premultiply, Blend and the real drawing.
void ExpectNear(COLORREF got, int r, int g, int b) {
  EXPECT_NEAR(GetRValue(got), r, 2);
  EXPECT_NEAR(GetGValue(got), g, 2);
  EXPECT_NEAR(GetBValue(got), b, 2);
}

TEST(ImageTest, DrawBlendsAnAlphaImageOverWhatIsThere) {
  CImage image;
  ASSERT_EQ(LoadFromResource(image, IDR_PNG_RGBA), S_OK);
  Premultiply(image);  // AlphaBlend takes premultiplied colour; the caller's job
  Canvas canvas;
  ASSERT_TRUE(image.Draw(canvas.dc.GetSafeHdc(), 1, 1));

  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const Rgba& s = kRgba[y][x];
      ExpectNear(canvas.dc.GetPixel(x + 1, y + 1), Blend(s.r, s.a, GetRValue(kBack)),
                 Blend(s.g, s.a, GetGValue(kBack)), Blend(s.b, s.a, GetBValue(kBack)));
    }
  }
  EXPECT_EQ(canvas.dc.GetPixel(0, 0), kBack);
  // The first pixel diagonally beyond the image's last one at (3, 2).
  EXPECT_EQ(canvas.dc.GetPixel(4, 3), kBack);
}

TEST(ImageTest, DrawCopiesAnImageWithoutAlphaChannel) {
  CImage opaque;
  ASSERT_EQ(LoadFromResource(opaque, IDR_PNG_RGB), S_OK);
  // 32 bpp but made without an alpha channel: its alpha bytes (0) do not count.
  CImage noAlpha;
  ASSERT_TRUE(noAlpha.Create(3, 2, 32));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      BYTE* p = static_cast<BYTE*>(noAlpha.GetPixelAddress(x, y));
      p[0] = kRgb[y][x].b;
      p[1] = kRgb[y][x].g;
      p[2] = kRgb[y][x].r;
      // Blending with this alpha would add the background to the colour: green 20 over 100 would
      // show as 120, so the exact comparison below tells a copy from a blend.
      p[3] = 0;
    }
  }
  for (const CImage* image : {&opaque, &noAlpha}) {
    SCOPED_TRACE(image->GetBPP());
    Canvas canvas;
    ASSERT_TRUE(image->Draw(canvas.dc.GetSafeHdc(), 1, 1));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(canvas.dc.GetPixel(x + 1, y + 1), RGB(kRgb[y][x].r, kRgb[y][x].g, kRgb[y][x].b));
    }
    EXPECT_EQ(canvas.dc.GetPixel(0, 0), kBack);
  }
}

}  // namespace
