// Internals shared by the layer's sources (not a class-library header).
#pragma once

#include <afxwin.h>

#include <unordered_map>

namespace afximpl {

// Per-thread state: the message being dispatched (for CWnd::Default), the
// window-creation hook, and temporary wrappers handed out by FromHandle.
struct ThreadState {
  AFX_MODULE_STATE* pModuleState = NULL;  // set by AFX_MANAGE_STATE
  MSG lastSentMsg = {};
  int dispatchDepth = 0;
  HHOOK hHookCbt = NULL;
  CWnd* pWndInit = NULL;
  std::unordered_map<HWND, CWnd*> tempWnds;
  std::unordered_map<HDC, CDC*> tempDCs;
  std::unordered_map<HGDIOBJ, CGdiObject*> tempGdiObjects;

  ~ThreadState();
};

// Made on first use; freed when the thread ends (a fiber-local slot's
// callback: C++ thread_local objects with destructors are unreliable with
// this runtime and would pin a DLL in memory).
ThreadState& GetThreadState();
// Frees every thread's state; the DLL calls it when it is unloaded.
void ReleaseThreadStates();

// Frees the temporary wrappers of this thread; only safe when no handler
// that might still hold one is on the stack.
void DeleteTempObjects();

// Attaches and subclasses the next window this thread creates to pWnd.
void HookWindowCreate(CWnd* pWnd);
void UnhookWindowCreate();

// Thrown by CDataExchange::Fail, caught by CWnd::UpdateData.
struct DataExchangeFailure {};

// The module this copy of the layer is linked into.
HMODULE ThisModule();

}  // namespace afximpl
