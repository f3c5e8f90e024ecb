// Common-controls header: the Win32 common controls (_TrackMouseEvent and
// friends come from comctl32).
#pragma once

#include "afxwin.h"

#include <commctrl.h>
