// base::string16: UTF-16 strings, std::wstring where wchar_t is 16 bits.
#ifndef CEF_INCLUDE_BASE_CEF_STRING16_H_
#define CEF_INCLUDE_BASE_CEF_STRING16_H_
#pragma once

#include <string>

#include "include/base/cef_basictypes.h"

namespace base {
#if defined(WCHAR_T_IS_UTF16)
typedef wchar_t char16;
typedef std::wstring string16;
#else
typedef ::char16 char16;
typedef std::basic_string<char16> string16;
#endif
}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_STRING16_H_
