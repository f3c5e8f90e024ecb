// Extension classes header; nothing beyond afxwin.h is used here.
#pragma once

#include "afxwin.h"
