// DOM access; only the types are needed here.
#ifndef CEF_INCLUDE_CEF_DOM_H_
#define CEF_INCLUDE_CEF_DOM_H_
#pragma once

#include "include/cef_base.h"

class CefDOMVisitor : public virtual CefBaseRefCounted {};
class CefDOMDocument : public virtual CefBaseRefCounted {};
class CefDOMNode : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_DOM_H_
