// Streams; only the types are needed here.
#ifndef CEF_INCLUDE_CEF_STREAM_H_
#define CEF_INCLUDE_CEF_STREAM_H_
#pragma once

#include "include/cef_base.h"

class CefStreamReader : public virtual CefBaseRefCounted {};
class CefStreamWriter : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_STREAM_H_
