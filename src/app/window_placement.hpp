#pragma once

#include <vector>

namespace ostrel {

// A rectangle on the desktop in pixels: its top-left corner and its size.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest position a window system may hold in 16 bits (X11): a window
// placed beyond it wraps round to the other side, so it counts as off every
// screen.
inline constexpr int kLargestWindowCoordinate = 32767;

// Where a window saved at `window` opens, given the work areas of the
// screens. A window that shows at least part of itself on one of them opens
// where it was saved. One with no part on any (or with a coordinate that
// wraps) moves onto the nearest work area, keeping its size, as far inside
// it as it fits. Without any work area the window stays where it was saved.
PixelRect PlaceOnScreens(const PixelRect& window, const std::vector<PixelRect>& work_areas);

}  // namespace ostrel
