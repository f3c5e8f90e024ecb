// Thread checks and deletion helpers.
#ifndef CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
#define CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/base/cef_macros.h"
#include "include/cef_task.h"

// The semicolon is part of each macro.
#define CEF_REQUIRE_UI_THREAD() DCHECK(CefCurrentlyOn(TID_UI));
// Built on DCHECK, which normally drops out of release builds, so these are checks for development
// and not guards to rely on at run time.
#define CEF_REQUIRE_IO_THREAD() DCHECK(CefCurrentlyOn(TID_IO));
#define CEF_REQUIRE_FILE_THREAD() DCHECK(CefCurrentlyOn(TID_FILE));
#define CEF_REQUIRE_RENDERER_THREAD() DCHECK(CefCurrentlyOn(TID_RENDERER));

// Carries a raw pointer to the thread where the object has to die. The object is deleted by
// Execute, not by the task's destructor, so nothing else may delete it once the task is posted.
template <typename T>
class CefDeleteOnThreadTask : public CefTask {
 public:
  explicit CefDeleteOnThreadTask(const T* object) : object_(object) {}
  void Execute() OVERRIDE { delete object_; }

 private:
  const T* object_;
  IMPLEMENT_REFCOUNTING(CefDeleteOnThreadTask);
};

// Deletes the object on |thread|, directly when already there.
template <CefThreadId thread>
struct CefDeleteOnThread {
  template <typename T>
  static void Destruct(const T* x) {
    // On the right thread the object is gone when this returns; from another thread the delete
    // happens later, when the posted task runs.
    if (CefCurrentlyOn(thread)) {
      delete x;
    } else {
      CefPostTask(thread, new CefDeleteOnThreadTask<T>(x));
    }
  }
};

struct CefDeleteOnUIThread : public CefDeleteOnThread<TID_UI> {};
struct CefDeleteOnIOThread : public CefDeleteOnThread<TID_IO> {};
struct CefDeleteOnFileThread : public CefDeleteOnThread<TID_FILE> {};
struct CefDeleteOnRendererThread : public CefDeleteOnThread<TID_RENDERER> {};

// Once the count reaches zero, Destruct may already have deleted this, so no member is touched
// after it. With a thread-bound destructor, Release returns true although the delete may still be
// pending. The macro leaves the class in its private section and omits the last semicolon, which
// the user supplies.
#define IMPLEMENT_REFCOUNTING_EX(ClassName, Destructor)              \
 public:                                                             \
  void AddRef() const OVERRIDE { ref_count_.AddRef(); }              \
  bool Release() const OVERRIDE {                                    \
    if (ref_count_.Release()) {                                      \
      Destructor::Destruct(this);                                    \
      return true;                                                   \
    }                                                                \
    return false;                                                    \
  }                                                                  \
  bool HasOneRef() const OVERRIDE { return ref_count_.HasOneRef(); } \
  bool HasAtLeastOneRef() const OVERRIDE {                           \
    return ref_count_.HasAtLeastOneRef();                            \
  }                                                                  \
                                                                     \
 private:                                                            \
  CefRefCount ref_count_

// For objects whose destructor must run on the UI thread, whichever thread drops the last
// reference.
#define IMPLEMENT_REFCOUNTING_DELETE_ON_UIT(ClassName) \
  IMPLEMENT_REFCOUNTING_EX(ClassName, CefDeleteOnUIThread)

#define IMPLEMENT_REFCOUNTING_DELETE_ON_IOT(ClassName) \
  IMPLEMENT_REFCOUNTING_EX(ClassName, CefDeleteOnIOThread)

// Copies argv into a writable array.
class CefScopedArgArray {
 public:
  CefScopedArgArray(int argc, char* argv[]) {
    // One slot more than argc, for the terminating NULL that argv arrays carry.
    array_ = new char*[argc + 1];
    // Sized once before any c_str() is taken: growing the vector later would move the strings and
    // leave dangling pointers in array_.
    values_.resize(argc);
    for (int i = 0; i < argc; ++i) {
      values_[i] = argv[i];
      array_[i] = const_cast<char*>(values_[i].c_str());
    }
    array_[argc] = NULL;
  }
  // Frees just the pointer table; the characters belong to values_. Pointers taken from array()
  // are therefore invalid after this.
  ~CefScopedArgArray() { delete[] array_; }

  char** array() const { return array_; }

 private:
  char** array_;
  std::vector<std::string> values_;

  DISALLOW_COPY_AND_ASSIGN(CefScopedArgArray);
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
