// Platform, compiler and architecture detection.
#ifndef CEF_INCLUDE_BASE_CEF_BUILD_H_
#define CEF_INCLUDE_BASE_CEF_BUILD_H_
#pragma once

#if defined(_WIN32)
#ifndef OS_WIN
#define OS_WIN 1
#endif
#endif

#if defined(__GNUC__)
// A compiler that defines both macros counts as GCC, since __GNUC__ is tested first.
#define COMPILER_GCC 1
#elif defined(_MSC_VER)
#define COMPILER_MSVC 1
#endif

#if defined(_M_X64) || defined(__x86_64__)
// Set for 32-bit x86 too; code that depends on pointer width must test ARCH_CPU_64_BITS or
// ARCH_CPU_32_BITS.
#define ARCH_CPU_X86_FAMILY 1
#define ARCH_CPU_X86_64 1
#define ARCH_CPU_64_BITS 1
#define ARCH_CPU_LITTLE_ENDIAN 1
#elif defined(_M_IX86) || defined(__i386__)
#define ARCH_CPU_X86_FAMILY 1
#define ARCH_CPU_X86 1
#define ARCH_CPU_32_BITS 1
#define ARCH_CPU_LITTLE_ENDIAN 1
#endif

#if defined(OS_WIN)
#define WCHAR_T_IS_UTF16
#else
#define WCHAR_T_IS_UTF32
#endif

#if defined(__clang__) || (defined(_MSC_VER) && _MSC_VER >= 1600) || \
    (defined(__GNUC__) && __cplusplus >= 201103L)
#define OVERRIDE override
#else
#define OVERRIDE
#endif

#if __cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1800)
#define HAS_CPP11_TEMPLATE_ALIAS_SUPPORT
#endif

#ifndef ALLOW_UNUSED_LOCAL
// The constant false means x is mentioned but not evaluated, which silences the unused-variable
// warning without running anything.
#define ALLOW_UNUSED_LOCAL(x) false ? (void)x : (void)0
#endif

#endif  // CEF_INCLUDE_BASE_CEF_BUILD_H_
