#pragma once

// A stable sort of many texts by CompareTexts, for the rows a list adds in
// one step: each text stands for itself (no table of the distinct texts),
// sorted by its first four folded units as one number with a radix sort,
// which keeps equal numbers in their order, and only runs of equal numbers
// are looked at again, four units deeper.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/prefetch.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// One text on its way to its place: its four folded units at the depth
// being sorted, its place among the texts given, and a number the caller
// keeps beside it (a row's id).
struct TextSortKey {
  std::uint64_t packed;
  std::uint32_t place;
  std::uint32_t id;
};

// Four code units folded, from `depth` on, packed into one number (a unit
// past the end counts as 0). Among texts whose folded units before `depth`
// agree, a smaller number is a text before in the order of CompareTexts: 0
// is below every folded unit but U+0000 itself, and a text that ends first
// sorts first. Equal numbers need a closer look.
inline std::uint64_t PackFoldedFour(std::u16string_view s, std::size_t depth) {
  std::uint64_t key = 0;
  for (std::size_t i = depth; i < depth + 4; ++i) key = (key << 16) | (i < s.size() ? FoldCase(s[i]) : 0u);
  return key;
}

namespace stable_text_sort {

// Below this many keys a comparison sort costs less than the radix passes.
constexpr std::size_t kRadixFrom = 512;
constexpr unsigned kDigitBits = 11;
constexpr std::size_t kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// Sorts keys[0, n) by `packed`, keys of equal numbers in the order they
// had: a least significant digit first radix sort through `scratch` (room
// for n keys), whose counts for every digit are made in one pass; a digit
// that all keys share costs no pass.
inline void RadixByPacked(TextSortKey* keys, std::size_t n, TextSortKey* scratch) {
  std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t v = keys[i].packed;
    for (std::size_t d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((v >> (d * kDigitBits)) & (kBuckets - 1))];
  }
  TextSortKey* from = keys;
  TextSortKey* to = scratch;
  for (std::size_t d = 0; d < kDigits; ++d) {
    std::uint32_t* const next = counts.data() + d * kBuckets;
    const std::uint64_t first_digit = (keys[0].packed >> (d * kDigitBits)) & (kBuckets - 1);
    if (next[first_digit] == n) continue;
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const std::uint32_t count = next[b];
      next[b] = at;
      at += count;
    }
    const unsigned shift = static_cast<unsigned>(d * kDigitBits);
    for (std::size_t i = 0; i < n; ++i) to[next[(from[i].packed >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

// Sorts keys[first, last), whose texts agree in their folded units before
// `depth`, stably by CompareTexts of text_of(key). `scratch` lines up with
// `first` (none when there are fewer keys than a radix pass takes). The
// longest run of equal numbers goes round the loop, the others deeper into
// the stack: each of those holds at most half the keys, so the recursion
// stays as shallow as the logarithm of their number.
template <class TextOf>
void SortFrom(TextSortKey* first, TextSortKey* last, TextSortKey* scratch, std::size_t depth,
              const TextOf& text_of, bool packed) {
  constexpr std::size_t kAhead = 16;
  while (last - first > 1) {
    const auto n = static_cast<std::size_t>(last - first);
    if (!packed) {
      for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
          const std::u16string_view ahead = text_of(first[i + kAhead]);
          PrefetchForRead(ahead.data() + std::min(depth, ahead.size()));
        }
        first[i].packed = PackFoldedFour(text_of(first[i]), depth);
      }
    }
    packed = false;
    if (n >= kRadixFrom) {
      RadixByPacked(first, n, scratch);
    } else {
      std::sort(first, last, [](const TextSortKey& a, const TextSortKey& b) {
        return a.packed != b.packed ? a.packed < b.packed : a.place < b.place;
      });
    }
    // Where a run's keys lie in `scratch` (none for a sort too short for
    // radix passes).
    const auto beside = [scratch, first](TextSortKey* key) {
      return scratch == nullptr ? nullptr : scratch + (key - first);
    };
    TextSortKey* longest_first = nullptr;
    TextSortKey* longest_last = nullptr;
    for (TextSortKey* run = first; run != last;) {
      TextSortKey* end = run + 1;
      while (end != last && end->packed == run->packed) ++end;
      if (end - run > 1) {
        const std::u16string_view head = text_of(*run);
        const bool all_same =
            std::all_of(run + 1, end, [&](const TextSortKey& k) { return text_of(k) == head; });
        const bool all_end =
            std::all_of(run, end, [&](const TextSortKey& k) { return text_of(k).size() <= depth + 4; });
        if (all_same) {
          // Equal texts: in the order of their places already.
        } else if (all_end) {
          // Texts equal but for letter case (or trailing U+0000).
          std::sort(run, end, [&](const TextSortKey& a, const TextSortKey& b) {
            const int order = CompareTexts(text_of(a), text_of(b));
            return order != 0 ? order < 0 : a.place < b.place;
          });
        } else if (longest_first == nullptr || end - run > longest_last - longest_first) {
          if (longest_first != nullptr) {
            SortFrom(longest_first, longest_last, beside(longest_first), depth + 4, text_of, false);
          }
          longest_first = run;
          longest_last = end;
        } else {
          SortFrom(run, end, beside(run), depth + 4, text_of, false);
        }
      }
      run = end;
    }
    if (longest_first == nullptr) return;
    scratch = beside(longest_first);
    first = longest_first;
    last = longest_last;
    depth += 4;
  }
}

}  // namespace stable_text_sort

// Sorts `keys` by CompareTexts of text_of(key), keys of equal texts in the
// order of their places: the order std::stable_sort gives texts in the
// order of their places. The keys' `packed` already hold PackFoldedFour of
// their texts from depth 0 when `packed` is true.
template <class TextOf>
void StableSortByTexts(std::vector<TextSortKey>& keys, const TextOf& text_of, bool packed) {
  if (keys.size() < 2) return;
  std::unique_ptr<TextSortKey[]> scratch(
      keys.size() >= stable_text_sort::kRadixFrom ? new TextSortKey[keys.size()] : nullptr);
  stable_text_sort::SortFrom(keys.data(), keys.data() + keys.size(), scratch.get(), 0, text_of, packed);
}

}  // namespace ostrel
