#pragma once

#include <algorithm>
#include <cmath>

#include "app/ports/main_window_data.hpp"

namespace ostrel {

// Twips and Qt's logical pixels: 15 twips to a pixel. A position or size in
// twips lands on the nearest whole pixel; numbers beyond any screen are
// clamped, so that a damaged setting cannot overflow.
inline int PixelsFromTwips(float twips) {
  constexpr float kLimit = 1.0e7f;
  if (!std::isfinite(twips)) return 0;
  const float pixels = std::clamp(twips / static_cast<float>(kTwipsPerPixel), -kLimit, kLimit);
  return static_cast<int>(std::lround(pixels));
}

inline float TwipsFromPixels(int pixels) {
  return static_cast<float>(pixels) * static_cast<float>(kTwipsPerPixel);
}

}  // namespace ostrel
