// Helpers of the class-library layer's tests: events and a dialog thread.
#pragma once

#include <afxwin.h>

// Every wait in these tests is bounded by this.
constexpr DWORD kWaitMs = 10000;

class Event {
 public:
  Event() : handle_(::CreateEventW(NULL, TRUE, FALSE, NULL)) {}
  ~Event() { ::CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set() { ::SetEvent(handle_); }
  bool Wait(DWORD ms = kWaitMs) const { return ::WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// Runs DoModal of a dialog on a thread of its own, as the library's dialog
// thread does.
class ModalThread {
 public:
  explicit ModalThread(CDialog* dialog) : dialog_(dialog) {
    thread_ = ::CreateThread(NULL, 0, &ModalThread::Run, this, 0, &threadId_);
  }
  ~ModalThread() {
    // A failed test may leave the dialog open; do not leave it running on
    // an object that is about to go.
    if (!Join(0)) {
      dialog_->EndDialog(-2);
      Join();
    }
    ::CloseHandle(thread_);
  }
  ModalThread(const ModalThread&) = delete;
  ModalThread& operator=(const ModalThread&) = delete;

  // True once the thread has ended (its DoModal has returned).
  bool Join(DWORD ms = kWaitMs) { return ::WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0; }
  INT_PTR result() const { return result_; }
  DWORD thread_id() const { return threadId_; }

 private:
  static DWORD WINAPI Run(LPVOID param) {
    ModalThread* self = static_cast<ModalThread*>(param);
    self->result_ = self->dialog_->DoModal();
    return 0;
  }

  CDialog* dialog_;
  INT_PTR result_ = -100;
  DWORD threadId_ = 0;
  HANDLE thread_ = NULL;
};
