// The class library's string header; CString lives in atlstr.h.
#pragma once

#include "atlstr.h"
