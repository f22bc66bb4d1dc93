#include "app/data/edit_form_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/data/twips.hpp"

namespace ostrel {
namespace {

struct PixelRect {
  int left, top, right, bottom;
};

// The two ways the frontends turn the layout into pixels: Win32 converts
// each edge at the window's DPI; Qt converts the position and the size at
// 96 DPI and leaves the scaling to the device pixel ratio.
PixelRect ByEdges(const EditControlSpec& c, unsigned dpi) {
  return {PixelsFromTwips(c.left, dpi), PixelsFromTwips(c.top, dpi), PixelsFromTwips(c.left + c.width, dpi),
          PixelsFromTwips(c.top + c.height, dpi)};
}
PixelRect BySize(const EditControlSpec& c, unsigned) {
  const int left = PixelsFromTwips(c.left);
  const int top = PixelsFromTwips(c.top);
  return {left, top, left + PixelsFromTwips(c.width), top + PixelsFromTwips(c.height)};
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(EditFormLayoutTest, NoControlsOverlapAndEachRowHoldsALineOfTheFontAtEveryDpi) {
  struct Case {
    const char* what;
    unsigned dpi;
    PixelRect (*convert)(const EditControlSpec&, unsigned);
  };
  const Case cases[] = {
      {"Win32 at 96 DPI", 96, ByEdges},
      {"Win32 at 144 DPI", 144, ByEdges},
      {"Win32 at 192 DPI", 192, ByEdges},
      {"Qt", 96, BySize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double scale = c.dpi / 96.0;
    const int client_width = PixelsFromTwips(kEditClientWidth, c.dpi);
    const int client_height = PixelsFromTwips(kEditClientHeight, c.dpi);
    // The tallest line of the font, and a border and a gap of one pixel
    // at 96 DPI above and below it.
    const double em = kDialogFontPoints * c.dpi / 72.0;
    const int line = static_cast<int>(std::lround(em * kDialogLineEms));
    const int row_needs = line + static_cast<int>(std::ceil(4 * scale));
    for (std::size_t i = 0; i < kEditControls.size(); ++i) {
      const EditControlSpec& control = kEditControls[i];
      SCOPED_TRACE(std::string(control.name));
      const PixelRect r = c.convert(control, c.dpi);
      EXPECT_GE(r.left, 1);
      EXPECT_GE(r.top, 1);
      EXPECT_LT(r.right, client_width) << "a margin at the right";
      EXPECT_LT(r.bottom, client_height) << "a margin at the bottom";
      if (control.kind != ControlKind::Button) {
        EXPECT_GE(r.bottom - r.top, row_needs) << "the font's line";
      }
      for (std::size_t j = i + 1; j < kEditControls.size(); ++j) {
        EXPECT_FALSE(Overlap(r, c.convert(kEditControls[j], c.dpi))) << "overlaps " << kEditControls[j].name;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
