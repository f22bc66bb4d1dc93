#pragma once

// The Windows headers, included one way everywhere: wide APIs, no min/max
// macros, and without the MessageBox macro, which would otherwise rename
// MessageBoxService::MessageBox in every file that sees it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#ifdef MessageBox
#undef MessageBox
#endif
