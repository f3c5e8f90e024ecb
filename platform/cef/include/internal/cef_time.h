// Calendar time of the CEF API (UTC).
#ifndef CEF_INCLUDE_INTERNAL_CEF_TIME_H_
#define CEF_INCLUDE_INTERNAL_CEF_TIME_H_
#pragma once

#include <time.h>

#include "include/internal/cef_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Lays out a calendar time as a plain C struct and declares the engine functions that convert it
// to and from time_t and double, or fill in the present time. Each function writes its result
// through its last pointer argument.
typedef struct _cef_time_t {
  int year;          // four digits
  int month;         // 1-12
  int day_of_week;   // 0 = Sunday
  int day_of_month;  // 1-31
  int hour;
  int minute;
  int second;
  int millisecond;
} cef_time_t;

CEF_EXPORT int cef_time_to_timet(const cef_time_t* cef_time, time_t* time);
CEF_EXPORT int cef_time_from_timet(time_t time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_to_doublet(const cef_time_t* cef_time, double* time);
CEF_EXPORT int cef_time_from_doublet(double time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_now(cef_time_t* cef_time);

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TIME_H_
