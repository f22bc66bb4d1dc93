// The scan that tells whether a field holds a unit an export treats apart,
// against the plain loop over the field: every unit at every place of texts
// of every length around the eight-unit steps, for the units of both
// exports, and random texts of several such units.
#include "export/field_scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/random.hpp"

namespace ostrel {
namespace {

// The two exports' units, written out: the markup's (escaped by the
// Netscape export) and the line breaks (blanks in the Opera export).
bool IsMarkup(char16_t c) {
  return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\r' || c == u'\n' || c == u'\t';
}
bool IsMarkupOrKeptByte(char16_t c) { return IsMarkup(c) || (c >= 0xDC80 && c <= 0xDCFF); }
bool IsBreak(char16_t c) {
  return c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x1C || c == 0x1D || c == 0x1E ||
         c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename IsWanted>
bool PlainHoldsAny(std::u16string_view text, IsWanted is_wanted) {
  for (const char16_t c : text) {
    if (is_wanted(c)) return true;
  }
  return false;
}

template <typename Lanes, typename IsWanted>
void CheckEveryUnitEverywhere(IsWanted is_wanted, char16_t wanted) {
  EXPECT_FALSE(HoldsAny<Lanes>(std::u16string_view(), is_wanted));
  for (std::size_t length = 1; length <= 17; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
        std::u16string text(length, u'a');
        text[at] = static_cast<char16_t>(u);
        // Only a view of the first `length` units: what lies after it in
        // memory (here a unit looked for) is no part of the text.
        text.push_back(wanted);
        const std::u16string_view view(text.data(), length);
        if (HoldsAny<Lanes>(view, is_wanted) != PlainHoldsAny(view, is_wanted)) {
          FAIL() << "unit " << u << " at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(FieldScanTest, EveryUnitAtEveryPlaceOfShortAndLongTexts) {
  CheckEveryUnitEverywhere<MarkupLanes>(IsMarkup, u'&');
  CheckEveryUnitEverywhere<MarkupAndKeptByteLanes>(IsMarkupOrKeptByte, char16_t(0xDC80));
  CheckEveryUnitEverywhere<LineBreakLanes>(IsBreak, char16_t(0x2028));
}

TEST(FieldScanTest, RandomTextsOfManyKindsOfUnits) {
  testing::Random random(3);
  static constexpr std::array<char16_t, 14> kUnits = {u'a',   u'/',   u'&',    u'\n', 0x85, 0x2028, 0x2029,
                                                      0x3042, 0x0B,   0x2027, 0x86,  u'\t', 0xDC80, 0xDCFF};
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const int length = random.Between(0, 70);
    for (int k = 0; k < length; ++k) text += random.Percent(95) ? u'x' : random.Pick(kUnits);
    ASSERT_EQ(HoldsAny<MarkupLanes>(text, IsMarkup), PlainHoldsAny(text, IsMarkup)) << i;
    ASSERT_EQ(HoldsAny<MarkupAndKeptByteLanes>(text, IsMarkupOrKeptByte), PlainHoldsAny(text, IsMarkupOrKeptByte))
        << i;
    ASSERT_EQ(HoldsAny<LineBreakLanes>(text, IsBreak), PlainHoldsAny(text, IsBreak)) << i;
  }
}

}  // namespace
}  // namespace ostrel
