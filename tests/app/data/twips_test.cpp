/*
 * Checks the conversion between twips and pixels in both directions, where pixels are twips * dpi
 * / 1440.
 */
#include "app/data/twips.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel {
namespace {

TEST(TwipsTest, PixelsFromTwipsRoundsClampsAndRefusesWhatIsNotANumber) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double twips;
    unsigned dpi;
    int pixels;
  };
  // At 96 DPI 1.5e8 twips come to exactly 10,000,000 pixels, the end of the clamp. An infinity
  // gives 0 as NaN does, not the clamped end.
  const Case cases[] = {
      {0, 96, 0},
      {1500, 96, 100},
      {3000, 144, 300},
      {1440, 96, 96},
      {1440, 144, 144},
      {22, 96, 1},   // 1.47 rounds down
      {23, 96, 2},   // 1.53 rounds up
      {7.5, 96, 1},  // half a pixel rounds away from zero
      {-7.5, 96, -1},
      {-450, 96, -30},
      {-450, 144, -45},
      {1500, 0, 100},  // an unknown DPI counts as 96
      {1.0e300, 96, 10'000'000},
      {-1.0e300, 96, -10'000'000},
      {1.5e8, 96, 10'000'000},
      {std::numeric_limits<double>::quiet_NaN(), 96, 0},
      {kInf, 96, 0},
      {-kInf, 144, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.twips << " twips at " << c.dpi << " DPI");
    EXPECT_EQ(PixelsFromTwips(c.twips, c.dpi), c.pixels);
  }
}

TEST(TwipsTest, TwipsFromPixelsAndBackGiveThePixelsAgain) {
  struct Case {
    int pixels;
    unsigned dpi;
    float twips;
  };
  // At 96 DPI a pixel is 15 twips, so 7 pixels at the unknown DPI 0 are 105; at 144 DPI it is 10.
  const Case cases[] = {
      {0, 96, 0.0f},   {100, 96, 1500.0f}, {-30, 96, -450.0f},      {300, 144, 3000.0f},
      {1, 144, 10.0f}, {7, 0, 105.0f},     {2'000'000, 96, 3.0e7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixels << " pixels at " << c.dpi << " DPI");
    // Exact comparison works here because a float holds each of these whole numbers, even 3.0e7.
    EXPECT_EQ(TwipsFromPixels(c.pixels, c.dpi), c.twips);
    EXPECT_EQ(PixelsFromTwips(TwipsFromPixels(c.pixels, c.dpi), c.dpi), c.pixels);
  }
}

}  // namespace
}  // namespace ostrel
