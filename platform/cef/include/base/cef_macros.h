// Small helper macros.
#ifndef CEF_INCLUDE_BASE_CEF_MACROS_H_
#define CEF_INCLUDE_BASE_CEF_MACROS_H_
#pragma once

#include <stddef.h>

#include "include/base/cef_build.h"

#ifndef DISALLOW_COPY_AND_ASSIGN
// No trailing semicolon: the user writes it.
#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&);               \
  void operator=(const TypeName&)
#endif

#ifndef DISALLOW_IMPLICIT_CONSTRUCTORS
// Leaves the default constructor without a body too, for classes that must not be instantiated.
#define DISALLOW_IMPLICIT_CONSTRUCTORS(TypeName) \
  TypeName();                                    \
  DISALLOW_COPY_AND_ASSIGN(TypeName)
#endif

#ifndef arraysize
// Needs no body because it appears only inside sizeof. It yields a reference to N chars, so int[5]
// gives 5, while a plain pointer fails to compile.
template <typename T, size_t N>
char (&ArraySizeHelper(T (&array)[N]))[N];
#define arraysize(array) (sizeof(ArraySizeHelper(array)))
#endif

#endif  // CEF_INCLUDE_BASE_CEF_MACROS_H_
