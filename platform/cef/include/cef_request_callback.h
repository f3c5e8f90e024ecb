#ifndef CEF_INCLUDE_CEF_REQUEST_CALLBACK_H_
#define CEF_INCLUDE_CEF_REQUEST_CALLBACK_H_
#pragma once

#include "include/cef_base.h"

// Lets a handler that returned "continue asynchronously" finish a request
// later, from any thread.
class CefRequestCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_CALLBACK_H_
