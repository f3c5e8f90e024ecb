#include "dll_test_support.h"

#include "velmora_sdk_ui.h"

HMODULE LibraryModule() {
  HMODULE module = nullptr;
  // The lookup adds no reference, so callers must not free the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&cef_main_process_init), &module);
  return module;
}

std::wstring LibraryPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(LibraryModule(), path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring BinaryDir() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, n);
  return dir.substr(0, dir.find_last_of(L"\\/"));
}

namespace {
DWORD WINAPI RunFunction(LPVOID param) {
  std::function<void()>* fn = static_cast<std::function<void()>*>(param);
  (*fn)();
  delete fn;
  return 0;
}
}  // namespace

bool RunOnThreadOfItsOwn(std::function<void()> fn, DWORD timeout_ms, DWORD* thread_id) {
  std::function<void()>* copy = new std::function<void()>(std::move(fn));
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, RunFunction, copy, 0, &id);
  if (thread == nullptr) {
    delete copy;
    return false;
  }
  if (thread_id != nullptr)
    *thread_id = id;
  const bool ended = WaitForSingleObject(thread, timeout_ms) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

bool ThreadHasEnded(DWORD thread_id) {
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, thread_id);
  if (thread == nullptr)
    return true;
  const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}
