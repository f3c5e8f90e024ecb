#ifndef CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
#define CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

// File downloads. Only handed out through CefClient here, so its operations
// are left out.
class CefDownloadHandler : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
