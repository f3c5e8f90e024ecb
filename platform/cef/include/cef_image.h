// Images; only the type is needed here.
#ifndef CEF_INCLUDE_CEF_IMAGE_H_
#define CEF_INCLUDE_CEF_IMAGE_H_
#pragma once

#include "include/cef_base.h"

class CefImage : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_IMAGE_H_
