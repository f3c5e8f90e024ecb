#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The library's module in this process (loaded through its import library).
HMODULE LibraryModule();
std::wstring LibraryPath();
// The directory of this test program (where the build puts all binaries).
std::wstring BinaryDir();

// Runs |fn| on a new thread, as a host's own thread would, and waits for the
// thread's end at most |timeout_ms|. False when it did not end in time (the
// thread is then left to run on with a copy of |fn|). |thread_id| gets the
// thread's id.
bool RunOnThreadOfItsOwn(std::function<void()> fn, DWORD timeout_ms, DWORD* thread_id = nullptr);
// True when no thread of id |thread_id| runs any more.
bool ThreadHasEnded(DWORD thread_id);
