/*
 * Locates the library and the test program on disk through the module handles Windows keeps for
 * them.
 */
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
