// Atomic reference count used by CefRefCount.
#ifndef CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_
#define CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_
#pragma once

#include <atomic>

#include "include/base/cef_build.h"

namespace base {

typedef std::atomic<int> AtomicRefCount;

// Relaxed order is enough here, because taking another reference publishes no data to other
// threads.
inline void AtomicRefCountIncN(AtomicRefCount* ptr, int increment) {
  ptr->fetch_add(increment,
                                              std::memory_order_relaxed);
}

// True when the count is still non-zero afterwards.
inline bool AtomicRefCountDecN(AtomicRefCount* ptr, int decrement) {
  // fetch_sub returns the value before the subtraction: a count of 1 less 1 gives false, 2 less 1
  // gives true. Acquire-release order lets the thread that drops the last reference see the other
  // owners' writes before it deletes.
  return ptr->fetch_sub(
             decrement, std::memory_order_acq_rel) != decrement;
}

inline void AtomicRefCountInc(AtomicRefCount* ptr) {
  AtomicRefCountIncN(ptr, 1);
}

inline bool AtomicRefCountDec(AtomicRefCount* ptr) {
  return AtomicRefCountDecN(ptr, 1);
}

inline bool AtomicRefCountIsOne(AtomicRefCount* ptr) {
  return ptr->load(std::memory_order_acquire) ==
         1;
}

inline bool AtomicRefCountIsZero(AtomicRefCount* ptr) {
  return ptr->load(std::memory_order_acquire) ==
         0;
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_
