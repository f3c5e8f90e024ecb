// Base64 and query escaping, as Chromium's base::Base64Encode and
// EscapeQueryParamValue do them.
#include <string>

#include "include/cef_parser.h"

CefString CefBase64Encode(const void* data, size_t data_size) {
  if (data_size == 0)
    return CefString();
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* in = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve((data_size + 2) / 3 * 4);
  for (size_t i = 0; i < data_size; i += 3) {
    const size_t n = data_size - i < 3 ? data_size - i : 3;
    unsigned v = static_cast<unsigned>(in[i]) << 16;
    if (n > 1)
      v |= static_cast<unsigned>(in[i + 1]) << 8;
    if (n > 2)
      v |= in[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = text.ToString();
  std::string out;
  for (unsigned char c : utf8) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '.' || c == '!' || c == '~' || c == '*' ||
                      c == '\'' || c == '(' || c == ')';
    if (kept) {
      out += static_cast<char>(c);
    } else if (c == ' ' && use_plus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
