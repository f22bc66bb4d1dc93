// The sort of the rows a list adds in one step against std::stable_sort of
// the same texts with CompareTexts: every size around the switch from the
// comparison sort to the radix passes, texts that share long beginnings,
// texts equal but for case, equal texts, prefixes and U+0000.

#include "core/stable_text_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/random.hpp"

namespace ostrel {
namespace {

using testing::Random;

// Units that fold onto each other (a A, ａ Ａ, é É), U+0000, units above the
// folded ranges and above 0x8000 (the top bit of a packed number).
std::u16string RandomText(Random& r, int longest) {
  static constexpr std::array<char16_t, 11> kUnits = {u'a',  u'A',    u'b',    0xFF41, 0xFF21, 0xE9,
                                                      0xC9,  0,       0x3042,  0x9AD8, 0xFFFF};
  static constexpr std::array<std::u16string_view, 5> kPrefixes = {
      u"", u"https://www.", u"HTTPS://www.", u"https://www.aa/", u"https://www.example.com/a/very/long/path/"};
  std::u16string s(kPrefixes[static_cast<std::size_t>(r.Below(static_cast<int>(kPrefixes.size())))]);
  const int length = r.Below(longest + 1);
  for (int i = 0; i < length; ++i) s += kUnits[static_cast<std::size_t>(r.Below(static_cast<int>(kUnits.size())))];
  return s;
}

// The places of `texts` as the list's sort orders them: std::stable_sort.
std::vector<std::uint32_t> ExpectedOrder(const std::vector<std::u16string>& texts) {
  std::vector<std::uint32_t> order(texts.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return CompareTexts(texts[a], texts[b]) < 0; });
  return order;
}

std::vector<std::uint32_t> SortedOrder(const std::vector<std::u16string>& texts, bool packed) {
  std::vector<TextSortKey> keys(texts.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    // The id is kept beside the key: here another number than the place.
    keys[i] = {packed ? PackFoldedFour(texts[i], 0) : 0, i, i ^ 0x5A5A5A5Au};
  }
  StableSortByTexts(keys, [&](const TextSortKey& k) { return std::u16string_view(texts[k.place]); }, packed);
  std::vector<std::uint32_t> order;
  for (const TextSortKey& k : keys) {
    EXPECT_EQ(k.id, k.place ^ 0x5A5A5A5Au);
    order.push_back(k.place);
  }
  return order;
}

TEST(StableTextSortTest, OrdersAsAStableSortWithCompareTexts) {
  for (const std::size_t n : {0, 1, 2, 3, 17, 200, 511, 512, 513, 3000, 20000}) {
    for (const int longest : {0, 3, 6, 12}) {
      Random r(n * 31 + static_cast<std::uint64_t>(longest));
      std::vector<std::u16string> texts(n);
      for (std::u16string& t : texts) t = RandomText(r, longest);
      SCOPED_TRACE("n " + std::to_string(n) + ", longest " + std::to_string(longest));
      const std::vector<std::uint32_t> expected = ExpectedOrder(texts);
      ASSERT_EQ(SortedOrder(texts, true), expected);
      ASSERT_EQ(SortedOrder(texts, false), expected);
    }
  }
}

// Long runs that agree far beyond four units: many copies of a few long
// texts (one URL in many entries), each also in other letter cases, and
// texts that are prefixes of each other.
TEST(StableTextSortTest, LongEqualBeginningsAndEqualTextsKeepTheirPlacesInOrder) {
  const std::u16string url(300, u'x');
  std::vector<std::u16string> texts;
  Random r(7);
  for (int i = 0; i < 4000; ++i) {
    std::u16string t = url;
    switch (r.Below(6)) {
      case 0: t[150] = u'X'; break;               // equal but for case, deep inside
      case 1: t.resize(static_cast<std::size_t>(r.Below(300))); break;  // a prefix
      case 2: t += u'\0'; break;                  // a trailing U+0000
      case 3: t[299] = u'y'; break;               // differs at the last unit
      default: break;                             // the same text
    }
    texts.push_back(t);
  }
  const std::vector<std::uint32_t> expected = ExpectedOrder(texts);
  EXPECT_EQ(SortedOrder(texts, true), expected);
  EXPECT_EQ(SortedOrder(texts, false), expected);
}

}  // namespace
}  // namespace ostrel
