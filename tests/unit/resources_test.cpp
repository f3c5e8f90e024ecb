// The facts of the dialog templates and images that the windows rely on, read
// from the compiled resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"

namespace {

// Fields start at zero or empty, and the font fields stay so when the template names no font.
struct DialogFacts {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD items = 0;
  std::wstring caption;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::wstring font;
};

// Skips a name-or-ordinal field of a template, keeping a name's text.
const BYTE* SkipSzOrOrd(const BYTE* p, std::wstring* text) {
  // The word 0xFFFF announces an ordinal in the next word, four bytes in all. Anything else is a
  // zero-terminated UTF-16 string; an absent name is a lone zero word, so the skip is (0 + 1) * 2
  // = 2 bytes.
  const WORD* w = reinterpret_cast<const WORD*>(p);
  if (*w == 0xFFFF)
    return p + 4;
  const wchar_t* s = reinterpret_cast<const wchar_t*>(p);
  if (text != nullptr)
    *text = s;
  return p + (wcslen(s) + 1) * sizeof(wchar_t);
}

bool ReadDialog(WORD id, DialogFacts* facts) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (res == nullptr)
    return false;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
  const WORD* w = reinterpret_cast<const WORD*>(p);
  // An extended template begins with version 1 and the signature 0xFFFF. A plain one has another
  // layout, so the offsets below would not fit it.
  if (w[0] != 1 || w[1] != 0xFFFF)
    return false;  // not an extended template
  DWORD fields[3];
  std::memcpy(fields, p + 4, sizeof(fields));  // help id, extended style, style
  facts->exStyle = fields[1];
  facts->style = fields[2];
  // Past the two leading words and the three DWORDs: 4 + 12 = 16 bytes.
  p += 16;
  std::memcpy(&facts->items, p, sizeof(WORD));
  short pos[4];
  std::memcpy(pos, p + 2, sizeof(pos));
  facts->x = pos[0];
  facts->y = pos[1];
  facts->cx = pos[2];
  facts->cy = pos[3];
  // The item count and the four position words take 2 + 8 = 10 bytes. The three fields after them
  // vary in length, so they must be skipped in this order to reach the font.
  p += 10;
  p = SkipSzOrOrd(p, nullptr);  // menu
  p = SkipSzOrOrd(p, nullptr);  // window class
  p = SkipSzOrOrd(p, &facts->caption);
  // The font fields are present only with this style bit; without it, the bytes here would belong
  // to something else.
  if (facts->style & DS_SETFONT) {
    std::memcpy(&facts->pointSize, p, sizeof(WORD));
    std::memcpy(&facts->weight, p + 2, sizeof(WORD));
    facts->italic = p[4];
    facts->charset = p[5];
    facts->font = reinterpret_cast<const wchar_t*>(p + 6);
  }
  return true;
}

TEST(Resources, LoginTemplateIsACaptionedFrameWithoutControls) {
  DialogFacts f;
  ASSERT_TRUE(ReadDialog(IDD_BROWSER_DLG, &f));
  EXPECT_EQ(f.style, 0x00C800C8u);
  EXPECT_EQ(f.exStyle, static_cast<DWORD>(WS_EX_TRANSPARENT));
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.cx, 337);
  EXPECT_EQ(f.cy, 273);
  // With no items the template adds no controls to the window.
  EXPECT_EQ(f.items, 0);
  EXPECT_EQ(f.caption, L"");
  EXPECT_EQ(f.font, L"MS Shell Dlg");
  EXPECT_EQ(f.pointSize, 8);
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.italic, 0);
  EXPECT_EQ(f.charset, 1);
}

TEST(Resources, UserCentreTemplateHasItsTwoButtons) {
  DialogFacts f;
  ASSERT_TRUE(ReadDialog(IDD_USER_CENTER, &f));
  EXPECT_EQ(f.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                        DS_CENTER | DS_SETFONT | DS_FIXEDSYS));
  EXPECT_EQ(f.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(f.cx, 275);
  EXPECT_EQ(f.cy, 190);
  EXPECT_EQ(f.items, 2);
  EXPECT_EQ(f.caption, L"UserCenter");
  EXPECT_EQ(f.font, L"MS Shell Dlg");
}

TEST(Resources, PngImagesHaveTheirSizesAndKinds) {
  struct Image {
    WORD id;
    unsigned width, height;
    BYTE colorType;  // 6: RGBA, 2: RGB
  } images[] = {{IDB_PNG_FACEBOOK, 154, 55, 6},
                {IDB_PNG_FACEBOOK_LARGE, 307, 110, 6},
                {IDB_PNG_BIND_HOVER, 195, 112, 2},
                {IDB_PNG_BIND, 195, 112, 2}};
  HMODULE module = GetModuleHandleW(nullptr);
  // PNG stores its numbers with the high byte first, so the bytes 0, 0, 0, 154 give 154.
  auto be32 = [](const BYTE* q) {
    return (unsigned(q[0]) << 24) | (unsigned(q[1]) << 16) | (unsigned(q[2]) << 8) | q[3];
  };
  for (const Image& image : images) {
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(image.id), L"PNG");
    ASSERT_NE(res, nullptr) << image.id;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    // The signature takes 8 bytes and the first chunk's length and type another 8, which puts the
    // width at offset 16, the height at 20, the bit depth at 24 and the colour type at 25.
    ASSERT_EQ(std::memcmp(p, "\x89PNG\r\n\x1a\n", 8), 0) << image.id;
    EXPECT_EQ(be32(p + 16), image.width) << image.id;
    EXPECT_EQ(be32(p + 20), image.height) << image.id;
    EXPECT_EQ(p[24], 8) << image.id;  // bits per channel
    EXPECT_EQ(p[25], image.colorType) << image.id;
  }
}

}  // namespace
