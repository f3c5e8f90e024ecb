// URL requests; only the types are needed here.
#ifndef CEF_INCLUDE_CEF_URLREQUEST_H_
#define CEF_INCLUDE_CEF_URLREQUEST_H_
#pragma once

#include "include/cef_base.h"

class CefURLRequest : public virtual CefBaseRefCounted {};
class CefURLRequestClient : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_URLREQUEST_H_
