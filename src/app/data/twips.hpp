#pragma once

#include <algorithm>
#include <cmath>

namespace ostrel {

// Twips, the unit of every position and size the handlers and the shared
// layout data speak in: 1440 to the inch, so 15 to a pixel at 96 dots per
// inch. Both frontends convert here and nowhere else.
inline constexpr int kTwipsPerInch = 1440;
inline constexpr unsigned kDefaultDpi = 96;

// The nearest whole pixel at `dpi` (0 counts as 96). A number that is not
// finite gives 0, and one beyond any screen is clamped to ten million
// pixels either way, so that a damaged setting can neither overflow nor
// move the window out of reach of the integer types the toolkits use.
inline int PixelsFromTwips(double twips, unsigned dpi = kDefaultDpi) {
  constexpr double kLimit = 1.0e7;
  if (!std::isfinite(twips)) return 0;
  const double dots = dpi == 0 ? kDefaultDpi : dpi;
  return static_cast<int>(std::lround(std::clamp(twips * dots / kTwipsPerInch, -kLimit, kLimit)));
}

// The twips of a whole number of pixels at `dpi` (0 counts as 96).
inline float TwipsFromPixels(int pixels, unsigned dpi = kDefaultDpi) {
  const double dots = dpi == 0 ? kDefaultDpi : dpi;
  return static_cast<float>(static_cast<double>(pixels) * kTwipsPerInch / dots);
}

}  // namespace ostrel
