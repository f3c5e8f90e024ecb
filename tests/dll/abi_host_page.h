// The page and engine side of the ABI host, played through the engine's test
// control in a unit of its own: the host's own unit sees only the public
// header and this plain interface.
#pragma once

#include <windows.h>

namespace abipage {

// Waits for the login window's browser; false when none came.
bool WaitForLoginBrowser(DWORD timeout_ms);
// What the extension's wrappers pass: a send of a function name and three
// data strings, a call of a function name, a call-back and three strings.
bool PageSend(const wchar_t* function, const wchar_t* a1, const wchar_t* a2, const wchar_t* a3);
bool PageCall(const wchar_t* function, const wchar_t* a1);
// Waits until the page call's call-back ran with |answer| as its only string.
bool WaitForCallAnswer(const wchar_t* answer, DWORD timeout_ms);
// Waits until the browser has closed and its client is let go.
bool WaitForBrowserClosed(DWORD timeout_ms);
// Engine objects still alive.
int LiveEngineObjects();

}  // namespace abipage
