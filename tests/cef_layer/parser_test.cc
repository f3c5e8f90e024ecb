// The encoders of cef_parser.h.
#include <string>

#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace {

struct Base64Case {
  std::string data;
  const char* encoded;
};

TEST(ParserTest, Base64EncodeGivesTheStandardAlphabetWithPadding) {
  const Base64Case cases[] = {
      // RFC 4648, section 10.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The last two letters of the alphabet, and bytes a string would end at.
      {std::string("\xfb\xff", 2), "+/8="},
      {std::string("a\0b", 3), "YQBi"},
  };
  for (const Base64Case& c : cases) {
    EXPECT_EQ(c.encoded, CefBase64Encode(c.data.data(), c.data.size()).ToString())
        << c.encoded;
  }
}

struct UriCase {
  const wchar_t* text;
  bool use_plus;
  const char* encoded;
};

TEST(ParserTest, UriEncodeEscapesAllButUnreservedCharactersAsUtf8) {
  const UriCase cases[] = {
      {L"", false, ""},
      {L"a b+c/d=e", false, "a%20b%2Bc%2Fd%3De"},
      {L"a b+c/d=e", true, "a+b%2Bc%2Fd%3De"},
      {L"AZaz09-_.!~*'()", false, "AZaz09-_.!~*'()"},
      {L"%&?#:;@,$[]\"<>\\^`{|}", true,
       "%25%26%3F%23%3A%3B%40%2C%24%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {L"\t\n\x7f", false, "%09%0A%7F"},
      {L"\u00e9 \u4e2d", true, "%C3%A9+%E4%B8%AD"},
      {L"\xD83D\xDE00", false, "%F0%9F%98%80"},
  };
  for (const UriCase& c : cases) {
    EXPECT_EQ(c.encoded, CefURIEncode(c.text, c.use_plus).ToString())
        << c.encoded << (c.use_plus ? " (plus)" : "");
  }
}

}  // namespace
