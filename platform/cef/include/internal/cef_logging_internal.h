// The engine's logging entry points behind include/base/cef_logging.h.
#ifndef CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_
#define CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_
#pragma once

#include "include/internal/cef_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Plain C functions with unmangled names, so that code built by another compiler can link to them;
// messages cross as raw pointers and integers, never as C++ objects.
CEF_EXPORT int cef_get_min_log_level();
CEF_EXPORT int cef_get_vlog_level(const char* file_start, size_t N);
CEF_EXPORT void cef_log(const char* file,
                        int line,
                        int severity,
                        const char* message);

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_
