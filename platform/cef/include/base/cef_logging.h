// LOG / DCHECK macros. Messages go to the engine's cef_log(); a failed check
// is logged with LOGSEVERITY_FATAL, which ends the process as CEF's debug
// build does.
#ifndef CEF_INCLUDE_BASE_CEF_LOGGING_H_
#define CEF_INCLUDE_BASE_CEF_LOGGING_H_
#pragma once

#include <sstream>
#include <string>

#include "include/base/cef_build.h"
#include "include/base/cef_macros.h"
#include "include/internal/cef_logging_internal.h"

namespace cef {
namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
// Number of levels from LOG_INFO to LOG_FATAL (0 to 3), not a level itself.
const LogSeverity LOG_NUM_SEVERITIES = 4;
// windows.h defines ERROR as 0, which turns LOG(ERROR) into LOG_0.
const LogSeverity LOG_0 = LOG_ERROR;

#if defined(NDEBUG) && !defined(DCHECK_ALWAYS_ON)
#define DCHECK_IS_ON() 0
#else
#define DCHECK_IS_ON() 1
#endif

// Lives as a temporary for one log statement: the caller streams text into it, and its destructor
// sends the whole message when the statement ends.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity)
      : file_(file), line_(line), severity_(severity) {}
  // Used by CHECK: |condition| is the source text of the failed test, and anything the caller
  // streams follows it.
  LogMessage(const char* file, int line, const char* condition)
      : file_(file), line_(line), severity_(LOG_FATAL) {
    stream_ << "Check failed: " << condition << ". ";
  }
  ~LogMessage() {
    // The temporary from str() lives until this call returns, so the pointer is valid only for the
    // duration of cef_log().
    cef_log(file_, line_, severity_, stream_.str().c_str());
  }

  std::ostream& stream() { return stream_; }

 private:
  // Held as a pointer without a copy; the macros pass __FILE__, a literal that outlives the
  // message.
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;

  DISALLOW_COPY_AND_ASSIGN(LogMessage);
};

// Swallows a stream expression in the disabled branch of a macro.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  // & binds looser than << and tighter than ?:, so the full << chain runs first and its result
  // becomes void, matching the (void)0 branch.
  void operator&(std::ostream&) {}
};

}  // namespace logging
}  // namespace cef

#define CEF_LOG_STREAM(severity)                                  \
  ::cef::logging::LogMessage(__FILE__, __LINE__,                  \
                             ::cef::logging::LOG_##severity)      \
      .stream()

#define LOG(severity) CEF_LOG_STREAM(severity)
#define LOG_IF(severity, condition) \
  !(condition) ? (void)0            \
               : ::cef::logging::LogMessageVoidify() & LOG(severity)

#define CEF_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)

// Active in every build, unlike DCHECK. Text streamed after it is evaluated only when the
// condition fails.
#define CHECK(condition)                                                   \
  CEF_LAZY_STREAM(                                                         \
      ::cef::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), \
      !(condition))

#if DCHECK_IS_ON()
#define DLOG(severity) LOG(severity)
#define DCHECK(condition) CHECK(condition)
#else
// The statement still compiles, so its variables count as used, but nothing in it runs.
#define DLOG(severity) CEF_LAZY_STREAM(LOG(severity), false)
// false && keeps the condition from being evaluated, so a DCHECK must not contain work the program
// relies on.
#define DCHECK(condition) CEF_LAZY_STREAM(CEF_LOG_STREAM(FATAL), false && (condition))
#endif

#define DCHECK_EQ(a, b) DCHECK((a) == (b))
#define DCHECK_NE(a, b) DCHECK((a) != (b))
#define DCHECK_LE(a, b) DCHECK((a) <= (b))
#define DCHECK_LT(a, b) DCHECK((a) < (b))
#define DCHECK_GE(a, b) DCHECK((a) >= (b))
#define DCHECK_GT(a, b) DCHECK((a) > (b))
#define NOTREACHED() DCHECK(false)
#define NOTIMPLEMENTED() LOG(ERROR) << "Not implemented. "

#endif  // CEF_INCLUDE_BASE_CEF_LOGGING_H_
