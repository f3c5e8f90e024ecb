// Fixed-width integer and character typedefs of the CEF API.
#ifndef CEF_INCLUDE_BASE_CEF_BASICTYPES_H_
#define CEF_INCLUDE_BASE_CEF_BASICTYPES_H_
#pragma once

#include <limits.h>
#include <stddef.h>

#include "include/base/cef_build.h"

#if defined(OS_WIN)
// Windows keeps long at 32 bits even in 64-bit builds, so 64 bits need long long.
typedef long long int64;
typedef unsigned long long uint64;
#else
typedef long int64;
typedef unsigned long uint64;
#endif

typedef int int32;
typedef unsigned int uint32;
typedef short int16;
typedef unsigned short uint16;

#if defined(WCHAR_T_IS_UTF16)
typedef wchar_t char16;
#else
// One UTF-16 unit per element, for platforms whose wchar_t is wider.
typedef unsigned short char16;
#endif

#endif  // CEF_INCLUDE_BASE_CEF_BASICTYPES_H_
