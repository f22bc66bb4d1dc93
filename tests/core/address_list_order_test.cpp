// The list's order against a plain stable sort with the same comparison, on
// random lists built to have many ties, case variants and shared prefixes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/address_list.hpp"

namespace ostrel {
namespace {

std::u16string RandomText(std::mt19937& rng) {
  static const std::u16string kUnits = u"aAbBzZ09 ,.-_ａＡｂＢあいアイ漢字éÉ~\u00DF\uFFFF";
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<std::size_t> pick(0, kUnits.size() - 1);
  std::u16string text;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) text += kUnits[pick(rng)];
  if (rng() % 5 == 0) text += static_cast<char16_t>(0xD800 + rng() % 0x800);  // a surrogate
  return text;
}

TEST(AddressListOrderTest, EverySortKeyMatchesAStableSortWithTheSameComparison) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 40; ++round) {
    AddressList list;
    std::vector<AddressRow*> expected;  // rows in the order a reference sort gives
    const int rows = 1 + static_cast<int>(rng() % 300);
    std::vector<std::u16string> pool;
    for (int i = 0; i < 12; ++i) pool.push_back(RandomText(rng));
    for (int i = 0; i < rows; ++i) {
      // Draw from a small pool so that identical texts are common.
      auto text = [&] { return rng() % 3 == 0 ? RandomText(rng) : pool[rng() % pool.size()]; };
      AddressRow& row = list.Add(text());
      for (int k = 1; k <= 3; ++k) row.SetSubItems(k, text());
    }
    for (std::int32_t i = 1; i <= list.Count(); ++i) expected.push_back(&list.Item(i));
    for (int step = 0; step < 6; ++step) {
      const auto key = static_cast<std::int16_t>(rng() % 4);
      list.SetSortKey(key);
      std::stable_sort(expected.begin(), expected.end(), [key](const AddressRow* a, const AddressRow* b) {
        return CompareTexts(a->Field(static_cast<Column>(key)), b->Field(static_cast<Column>(key))) < 0;
      });
      ASSERT_EQ(list.Count(), static_cast<std::int32_t>(expected.size()));
      for (std::int32_t i = 1; i <= list.Count(); ++i) {
        ASSERT_EQ(&list.Item(i), expected[static_cast<std::size_t>(i - 1)]) << "round " << round << " key " << key;
        ASSERT_EQ(list.Item(i).Index(), i);
      }
    }
  }
}


// SetTexts puts a row where setting its four texts one by one puts it, and
// a later sort by any column sees the new texts (no rank of an old text
// is kept).
TEST(AddressListOrderTest, SettingAllTextsAtOnceOrdersAsSettingThemOneByOne) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 40; ++round) {
    AddressList at_once;
    AddressList one_by_one;
    std::vector<std::u16string> pool;
    for (int i = 0; i < 6; ++i) pool.push_back(RandomText(rng));
    auto text = [&] { return rng() % 4 == 0 ? RandomText(rng) : pool[rng() % pool.size()]; };
    const int rows = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < rows; ++i) {
      const AddressEntry e{text(), text(), text(), text()};
      at_once.Add(e);
      one_by_one.Add(e);
    }
    for (int step = 0; step < 30; ++step) {
      if (rng() % 5 == 0) {
        const auto key = static_cast<std::int16_t>(rng() % 4);
        at_once.SetSortKey(key);
        one_by_one.SetSortKey(key);
      } else {
        const auto position = static_cast<std::int32_t>(1 + rng() % static_cast<std::uint32_t>(rows));
        // Some texts kept, so that only some columns change.
        const AddressRow& old = one_by_one.Item(position);
        AddressEntry e = old.Entry();
        if (rng() % 2) e.Name = text();
        if (rng() % 2) e.URL = text();
        if (rng() % 2) e.Category = text();
        if (rng() % 2) e.Comment = text();
        at_once.Item(position).SetTexts(TextsOf(e));
        AddressRow& row = one_by_one.Item(position);
        row.SetText(e.Name);
        row.SetSubItems(1, e.URL);
        row.SetSubItems(2, e.Category);
        row.SetSubItems(3, e.Comment);
      }
      for (std::int32_t i = 1; i <= rows; ++i) {
        ASSERT_EQ(at_once.Item(i).Texts(), one_by_one.Item(i).Texts()) << "round " << round << " step " << step;
        ASSERT_EQ(at_once.Item(i).Serial(), one_by_one.Item(i).Serial());
        ASSERT_EQ(at_once.Item(i).Index(), i);
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
