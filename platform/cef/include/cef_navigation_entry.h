// Navigation entries; only the type is needed here.
#ifndef CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_
#define CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_
#pragma once

#include "include/cef_base.h"

class CefNavigationEntry : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_NAVIGATION_ENTRY_H_
