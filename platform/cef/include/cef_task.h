// Tasks and the engine's named threads.
#ifndef CEF_INCLUDE_CEF_TASK_H_
#define CEF_INCLUDE_CEF_TASK_H_
#pragma once

#include "include/cef_base.h"

typedef cef_thread_id_t CefThreadId;

// A unit of work posted to an engine thread.
class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Posts tasks to one engine thread.
class CefTaskRunner : public virtual CefBaseRefCounted {
 public:
  // The runner of the calling thread, or null when it is not an engine
  // thread.
  CEF_EXPORT static CefRefPtr<CefTaskRunner> GetForCurrentThread();
  CEF_EXPORT static CefRefPtr<CefTaskRunner> GetForThread(
      CefThreadId threadId);

  virtual bool IsSame(CefRefPtr<CefTaskRunner> that) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(CefThreadId threadId) = 0;
  virtual bool PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) = 0;
};

// True when called on the engine thread |threadId|.
CEF_EXPORT bool CefCurrentlyOn(CefThreadId threadId);

CEF_EXPORT bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

CEF_EXPORT bool CefPostDelayedTask(CefThreadId threadId,
                                   CefRefPtr<CefTask> task,
                                   int64 delay_ms);

#endif  // CEF_INCLUDE_CEF_TASK_H_
