// Smart-pointer aliases of the CEF API.
#ifndef CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#pragma once

#include <memory>

#include "include/base/cef_build.h"
#include "include/base/cef_ref_counted.h"

#if defined(HAS_CPP11_TEMPLATE_ALIAS_SUPPORT)
// Aliases the smart pointers so that API signatures show ownership: counted reference, single
// owner or none. Without alias templates only the counted name exists, as a macro for
// scoped_refptr.
template <class T>
using CefRefPtr = scoped_refptr<T>;

template <class T, class D = std::default_delete<T>>
using CefOwnPtr = std::unique_ptr<T, D>;

template <class T>
using CefRawPtr = T*;
#else
#define CefRefPtr scoped_refptr
#endif

#define CEF_RAW_PTR_GET(r) r

#endif  // CEF_INCLUDE_INTERNAL_CEF_PTR_H_
