// URL and encoding helpers; only the encoders the library uses.
#ifndef CEF_INCLUDE_CEF_PARSER_H_
#define CEF_INCLUDE_CEF_PARSER_H_
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_values.h"

// Encodes |data| as a base64 string.
CEF_EXPORT CefString CefBase64Encode(const void* data, size_t data_size);

// Escapes characters in |text| which are unsuitable for use as a query
// parameter value. Everything except alphanumerics and -_.!~*'() will be
// converted to "%XX". If |use_plus| is true spaces will change to "+".
CEF_EXPORT CefString CefURIEncode(const CefString& text, bool use_plus);

#endif  // CEF_INCLUDE_CEF_PARSER_H_
