#pragma once

#include "app/data/twips.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The DPI of the monitor the window is on (per-monitor aware), 96 when the
// system cannot tell.
UINT WindowDpi(HWND window);

// The font of every control we create: MS UI Gothic at 9 points, the face
// of the Japanese system dialogs, at the given DPI. The caller deletes it.
HFONT CreateUiFont(UINT dpi);

// A rectangle given in twips, and the same in pixels at a DPI.
struct TwipsRect {
  int left, top, width, height;
};
RECT ToPixels(const TwipsRect& rect, UINT dpi);

}  // namespace ostrel::win32
