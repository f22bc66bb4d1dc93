#include "app/window_placement.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ostrel {

namespace {

// In 64 bits: a damaged setting may put the window ten million pixels away.
struct Span {
  std::int64_t begin, end;
};

Span Horizontal(const PixelRect& r) { return {r.left, std::int64_t{r.left} + std::max(r.width, 0)}; }
Span Vertical(const PixelRect& r) { return {r.top, std::int64_t{r.top} + std::max(r.height, 0)}; }

bool Overlap(Span a, Span b) { return a.begin < b.end && b.begin < a.end; }

// How far apart two spans are; 0 when they touch or overlap.
std::int64_t Gap(Span a, Span b) { return std::max<std::int64_t>({0, b.begin - a.end, a.begin - b.end}); }

// A position that a 16-bit coordinate cannot hold.
bool Wraps(const PixelRect& r) {
  const auto outside = [](int v) {
    return v > kLargestWindowCoordinate || v < -kLargestWindowCoordinate - 1;
  };
  return outside(r.left) || outside(r.top);
}

// The start of a span of `size` moved into `area`, as far as a position
// can hold: as it was when it fits there, else the nearest start that
// fits, else the area's start.
int MoveInto(int start, int size, Span area) {
  area.begin = std::max<std::int64_t>(area.begin, -kLargestWindowCoordinate - 1);
  area.end = std::min<std::int64_t>(area.end, std::int64_t{kLargestWindowCoordinate} + 1);
  const std::int64_t last = area.end - std::max(size, 0);
  if (last < area.begin) return static_cast<int>(area.begin);
  return static_cast<int>(std::clamp<std::int64_t>(start, area.begin, last));
}

}  // namespace

PixelRect PlaceOnScreens(const PixelRect& window, const std::vector<PixelRect>& work_areas) {
  if (work_areas.empty()) return window;
  const Span h = Horizontal(window), v = Vertical(window);
  if (!Wraps(window)) {
    for (const PixelRect& area : work_areas) {
      if (Overlap(h, Horizontal(area)) && Overlap(v, Vertical(area))) return window;
    }
  }
  const PixelRect* nearest = nullptr;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const PixelRect& area : work_areas) {
    const std::int64_t dx = Gap(h, Horizontal(area)), dy = Gap(v, Vertical(area));
    const std::int64_t distance = dx * dx + dy * dy;
    if (distance < best) {
      best = distance;
      nearest = &area;
    }
  }
  PixelRect placed = window;
  placed.left = MoveInto(window.left, window.width, Horizontal(*nearest));
  placed.top = MoveInto(window.top, window.height, Vertical(*nearest));
  return placed;
}

}  // namespace ostrel
