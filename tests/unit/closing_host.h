// A host object that tells when its login window has gone and which thread
// told it; it keeps itself (the tests own it).
#pragma once

#include <windows.h>

#include <atomic>

#include "velmora_sdk_ui.h"

class ClosingHost : public sdk_ui_callback {
 public:
  ClosingHost() : closed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  virtual ~ClosingHost() {
    CloseHandle(closed);
    if (dialog_thread != nullptr)
      CloseHandle(dialog_thread);
  }
  ClosingHost(const ClosingHost&) = delete;
  ClosingHost& operator=(const ClosingHost&) = delete;

  void on_close(int) override {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dialog_thread,
                    SYNCHRONIZE, FALSE, 0);
    closes.fetch_add(1);
    SetEvent(closed);
  }

  int browser_id = 0;
  HANDLE closed = nullptr;
  HANDLE dialog_thread = nullptr;  // set in on_close
  std::atomic<int> closes{0};
};
