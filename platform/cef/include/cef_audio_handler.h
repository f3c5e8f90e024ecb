#ifndef CEF_INCLUDE_CEF_AUDIO_HANDLER_H_
#define CEF_INCLUDE_CEF_AUDIO_HANDLER_H_
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Audio stream capture. Only handed out through CefClient here, so its
// operations are left out.
class CefAudioHandler : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_AUDIO_HANDLER_H_
