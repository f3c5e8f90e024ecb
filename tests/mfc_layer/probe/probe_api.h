// Exports of the probe DLL, a regular DLL built on the class-library layer.
#pragma once

#include <windows.h>

// What the DLL's application object saw when its InitInstance ran.
struct ProbeState {
  LONG initInstanceCalls;
  HINSTANCE appInstance;     // m_hInstance
  HINSTANCE instanceHandle;  // AfxGetInstanceHandle()
  HINSTANCE resourceHandle;  // AfxGetResourceHandle()
  BOOL appIsCurrent;         // AfxGetApp() was the DLL's application object
};

typedef void (*ProbeGetStateFn)(ProbeState* state);
// ExitInstance increments *counter.
typedef void (*ProbeSetExitCounterFn)(volatile LONG* counter);
// DoModal of a dialog whose template only the DLL has; it ends itself
// with 5 in OnInitDialog.
typedef INT_PTR (*ProbeRunDialogFn)();
