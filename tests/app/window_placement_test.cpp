/*
 * Checks where a saved window rectangle is put, given the work areas of the screens. A window that
 * overlaps a work area by even one pixel keeps its place; one outside them all moves to the
 * nearest area, its size unchanged. A second test does the same at the edge of 16-bit positions.
 */
#include "app/window_placement.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ostrel {

// Stands outside the unnamed namespace, beside PixelRect, so that GoogleTest finds it by
// argument-dependent lookup and prints rectangles readably.
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << " " << r.width << "x" << r.height << ")";
}

namespace {

struct PlacementCase {
  const char* what;
  PixelRect saved;
  std::vector<PixelRect> work_areas;
  PixelRect placed;
};

// Two screens side by side: the left one with a panel at its top, the right
// one smaller and lower.
const PixelRect kLeft{0, 30, 1920, 1050};
// Covers x from 1920 to 3200 and y from 200 to 1000, so a 200x300 window from the far right lands
// at 3200 - 200 = 3000 and 1000 - 300 = 700.
const PixelRect kRight{1920, 200, 1280, 800};

TEST(WindowPlacementTest, OnlyAWindowOffEveryScreenMovesOntoTheNearest) {
  const PlacementCase cases[] = {
      {"inside a screen", {100, 100, 200, 300}, {kLeft, kRight}, {100, 100, 200, 300}},
      {"one pixel on the left screen", {-199, 500, 200, 300}, {kLeft, kRight}, {-199, 500, 200, 300}},
      {"across both screens", {1800, 400, 300, 300}, {kLeft, kRight}, {1800, 400, 300, 300}},
      {"under the panel but partly on the screen", {10, 0, 200, 31}, {kLeft}, {10, 0, 200, 31}},
      {"just above the work area", {10, 0, 200, 30}, {kLeft}, {10, 30, 200, 30}},
      {"far to the left", {-5000, 400, 200, 300}, {kLeft, kRight}, {0, 400, 200, 300}},
      {"far to the right, beside the lower screen",
       {9000, 900, 200, 300},
       {kLeft, kRight},
       {3000, 700, 200, 300}},
      {"below everything", {500, 5000, 200, 300}, {kLeft, kRight}, {500, 780, 200, 300}},
      {"a screen that is gone (right of the left one)",
       {2500, 100, 400, 400},
       {kLeft},
       {1520, 100, 400, 400}},
      {"larger than the screen", {-3000, -3000, 4000, 2000}, {kLeft}, {0, 30, 4000, 2000}},
      {"a damaged setting ten million pixels away",
       {10'000'000, -10'000'000, 200, 300},
       {kLeft},
       {1720, 30, 200, 300}},
      {"no screens known", {-5000, -5000, 200, 300}, {}, {-5000, -5000, 200, 300}},
      {"a zero-sized window beside the screen", {-10, 100, 0, 0}, {kLeft}, {0, 100, 0, 0}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceOnScreens(c.saved, c.work_areas), c.placed);
  }
}

// X11 keeps positions in 16 bits: a window placed beyond them appears
// somewhere else or nowhere, even where a screen that large would cover it.
TEST(WindowPlacementTest, APositionThatWrapsCountsAsOffScreen) {
  // Reaches from -100000 to 100000 both ways, so the positions tested on it are covered and only
  // the 16-bit limit can make them off-screen. There 32768 moves to 32568, where the window's
  // right edge is at 32768, not to this area's own edge.
  const PixelRect huge{-100'000, -100'000, 200'000, 200'000};
  const PlacementCase cases[] = {
      {"the largest position that holds", {32767, 100, 200, 300}, {huge}, {32767, 100, 200, 300}},
      {"the smallest position that holds", {-32768, 100, 200, 300}, {huge}, {-32768, 100, 200, 300}},
      {"one beyond to the right", {32768, 100, 200, 300}, {kLeft}, {1720, 100, 200, 300}},
      {"one beyond, on a screen that large", {32768, 100, 200, 300}, {huge}, {32568, 100, 200, 300}},
      {"one beyond upwards", {100, -32769, 200, 300}, {kLeft}, {100, 30, 200, 300}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceOnScreens(c.saved, c.work_areas), c.placed);
  }
}

}  // namespace
}  // namespace ostrel
