// The engine's helper executable: runs the library's side of every helper
// process the engine starts.
#include <windows.h>

#include <string>

typedef int (*SubProcessEntry)(void* reserved);

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Load the library from this executable's own directory only.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH)
    return 1;
  std::wstring dir(path, length);
  dir.erase(dir.find_last_of(L"\\/") + 1);

  HMODULE library = LoadLibraryExW((dir + L"velmora_sdk_ui.dll").c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr)
    return 2;
  SubProcessEntry entry =
      reinterpret_cast<SubProcessEntry>(GetProcAddress(library, "cef_sub_process_entry"));
  if (entry == nullptr)
    return 3;
  return entry(instance);
}
