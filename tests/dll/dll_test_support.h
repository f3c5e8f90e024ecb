#pragma once

#include <windows.h>

#include <string>

// The library's module in this process (loaded through its import library).
HMODULE LibraryModule();
std::wstring LibraryPath();
// The directory of this test program (where the build puts all binaries).
std::wstring BinaryDir();
