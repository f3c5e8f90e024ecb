// Placeholder for CEF's base::Bind; nothing here uses bound callbacks.
#ifndef CEF_INCLUDE_BASE_CEF_BIND_H_
#define CEF_INCLUDE_BASE_CEF_BIND_H_
#pragma once

#include "include/base/cef_build.h"

#endif  // CEF_INCLUDE_BASE_CEF_BIND_H_
