/*
 * Checks EncodeUTF8 from UTF-16 text to UTF-8 bytes by comparing both the returned count and the
 * whole buffer with bytes written out by hand. Short texts cover the limits of each encoded length
 * and broken surrogates, and long ones move the same hard spots across 4096 and 8192 units. The
 * buffer belongs to the caller: non-empty text replaces what it held, while empty text leaves it
 * alone.
 */
#include "export/utf8_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeUTF8Test, EmptyTextLeavesTheBufferUntouched) {
  Bytes buffer = {1, 2, 3};
  EXPECT_EQ(EncodeUTF8(u"", buffer), 0);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3}));
  // A capacity still at zero shows that empty text allocates nothing.
  Bytes none;
  EXPECT_EQ(EncodeUTF8(u"", none), 0);
  EXPECT_EQ(none.capacity(), 0u);
}

TEST(EncodeUTF8Test, Table) {
  struct Case {
    std::u16string text;
    Bytes bytes;
  };
  // The values sit where the length changes: U+07FF is the last with two bytes, U+0800 the first
  // with three. A pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 for D83D DE00. An
  // unpaired unit costs only itself, so the 'a' after D800 survives.
  const std::vector<Case> cases = {
      {u"abc", {0x61, 0x62, 0x63}},
      {std::u16string(1, u'\0'), {0x00}},
      {u"\u0080", {0xC2, 0x80}},
      {u"\u07FF", {0xDF, 0xBF}},
      {u"\u0800", {0xE0, 0xA0, 0x80}},
      {u"\u3042", {0xE3, 0x81, 0x82}},
      {u"\uFFFF", {0xEF, 0xBF, 0xBF}},
      {{char16_t(0xD83D), char16_t(0xDE00)}, {0xF0, 0x9F, 0x98, 0x80}},  // U+1F600
      {{char16_t(0xDBFF), char16_t(0xDFFF)}, {0xF4, 0x8F, 0xBF, 0xBF}},  // U+10FFFF
      {{char16_t(0xDC00)}, {0xEF, 0xBF, 0xBD}},                          // lone low surrogate
      {{char16_t(0xD800)}, {0xEF, 0xBF, 0xBD}},                          // lone high surrogate
      {{char16_t(0xD800), u'a'}, {0xEF, 0xBF, 0xBD, 0x61}},
      {{char16_t(0xDE00), char16_t(0xD83D)}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},  // reversed pair
  };
  for (const auto& c : cases) {
    // Ten old bytes outnumber the longest result, six, so any left behind would fail the
    // comparison.
    Bytes buffer = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(EncodeUTF8(c.text, buffer), static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(buffer, c.bytes);
  }
}

// A long text is converted a block at a time: wherever a block ends, a
// pair stays one character and a lone surrogate stays U+FFFD, also when a
// lone high surrogate comes right before a pair.
TEST(EncodeUTF8Test, PairsAndLoneSurrogatesAtEveryOffsetAroundBlockEdges) {
  const char16_t kLone = 0xD800;
  const std::u16string kPair = {char16_t(0xD83D), char16_t(0xDE00)};
  const Bytes kReplacement = {0xEF, 0xBF, 0xBD};
  const Bytes kPairBytes = {0xF0, 0x9F, 0x98, 0x80};
  struct Case {
    std::u16string tail;
    Bytes bytes;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  const std::vector<Case> cases = {
      {std::u16string(1, kLone) + kPair, join({kReplacement, kPairBytes})},
      {kPair, kPairBytes},
      {kPair + kPair, join({kPairBytes, kPairBytes})},
      {std::u16string(1, kLone) + u"b", join({kReplacement, {'b'}})},
      {std::u16string(2, kLone) + kPair, join({kReplacement, kReplacement, kPairBytes})},
      {std::u16string(1, char16_t(0xDE00)) + kPair, join({kReplacement, kPairBytes})},
      {u"\u3042" + kPair + u"\u00E9", join({{0xE3, 0x81, 0x82}, kPairBytes, {0xC3, 0xA9}})},
  };
  for (const std::size_t edge : {4096u, 8192u}) {
    // At offset 4095 a leading pair has its high half at index 4095 and its low half at 4096,
    // split by the edge.
    for (std::size_t offset = edge - 12; offset <= edge + 4; ++offset) {
      for (const Case& c : cases) {
        // Each 'a' is one unit and one byte, so the tail starts at the same offset in text and
        // bytes.
        const std::u16string text = std::u16string(offset, u'a') + c.tail + u"z";
        Bytes expected(offset, 'a');
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        expected.push_back('z');
        Bytes buffer;
        EXPECT_EQ(EncodeUTF8(text, buffer), static_cast<std::int32_t>(expected.size())) << offset;
        EXPECT_TRUE(buffer == expected) << "offset " << offset << ", tail of " << c.tail.size();
      }
    }
  }
}

TEST(EncodeUTF8Test, BufferHoldsExactlyTheBytesAfterALongAsciiText) {
  const std::u16string text(10000, u'x');
  // Must start without capacity, or the exact capacity check below would mean nothing.
  Bytes buffer;
  EXPECT_EQ(EncodeUTF8(text, buffer), 10000);
  EXPECT_EQ(buffer.size(), 10000u);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'x'), 10000);
  // The room for three bytes a unit is taken once, never grown.
  EXPECT_EQ(buffer.capacity(), 30000u);
}

}  // namespace
}  // namespace ostrel
