#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "cef/ClientApp.h"

// Process-wide engine state; g_cef_mutex guards the other two and the app's
// locale, and is held for the whole of every start and stop.
extern CefRefPtr<ClientApp> g_client_app;
extern std::mutex g_cef_mutex;
extern std::wstring g_subprocess_path;

// The directory of a module's file: the path cut before its last separator
// (backslash or slash). False when the path holds neither.
bool ModuleDirectoryFromPath(const std::wstring& modulePath, std::wstring& rootDir);

// Runs a dialog object's modal loop on its own thread, then deletes it.
DWORD WINAPI DialogThreadProc(LPVOID lpParameter);
