#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {

// The lanes of eight units that may hold a unit an export treats apart: a
// few compares that mark every such unit and few others (the units below
// U+0020, which real texts rarely hold). A marked eight is then looked at
// unit by unit.
struct MarkupLanes {
  // '<' and '>' ((u | 2) == '>'), '"' and '&' ((u | 4) == '&'), and the
  // units below U+0020 (tab, CR and LF among them).
#if defined(__SSE2__)
  static int Marks(__m128i v) {
    const __m128i angle = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(2)), _mm_set1_epi16(0x3E));
    const __m128i quote = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(4)), _mm_set1_epi16(0x26));
    const __m128i control =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFFE0))), _mm_setzero_si128());
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(angle, quote), control));
  }
#endif
};

// The same, and the units U+DC80..U+DCFF that stand for bytes kept from
// the data file ((u & 0xFF80) == U+DC80), which the code page's writer
// treats apart.
struct MarkupAndKeptByteLanes {
#if defined(__SSE2__)
  static int Marks(__m128i v) {
    const __m128i kept = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                         _mm_set1_epi16(static_cast<short>(0xDC80)));
    return MarkupLanes::Marks(v) | _mm_movemask_epi8(kept);
  }
#endif
};

struct LineBreakLanes {
  // U+0085, U+2028 and U+2029 ((u | 1) == U+2029), and the units below
  // U+0020 (the control line breaks among them).
#if defined(__SSE2__)
  static int Marks(__m128i v) {
    const __m128i next_line = _mm_cmpeq_epi16(v, _mm_set1_epi16(0x85));
    const __m128i separators = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), _mm_set1_epi16(0x2029));
    const __m128i control =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFFE0))), _mm_setzero_si128());
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(next_line, separators), control));
  }
#endif
};

// Whether any unit of `text` is one for which `is_wanted` holds: what an
// export asks of every field before it writes it (a unit its markup
// escapes, a line break it writes as a blank), nearly always to hear no.
// Where the processor has SSE2, `Lanes` marks eight units at a time and
// only marked eights are asked of `is_wanted`, unit by unit; so it must
// mark every unit that `is_wanted` holds for.
template <typename Lanes, typename IsWanted>
bool HoldsAny(std::u16string_view text, IsWanted is_wanted) {
#if defined(__SSE2__)
  const std::size_t n = text.size();
  if (n == 0) return false;
  const char16_t* units = text.data();
  const auto any_in = [&is_wanted](const char16_t* eight) {
    if (Lanes::Marks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(eight))) == 0) return false;
    for (std::size_t k = 0; k < 8; ++k) {
      if (is_wanted(eight[k])) return true;
    }
    return false;
  };
  if (n < 8) {
    // Eight units of which the ones past the text repeat its first: a
    // repeated unit holds nothing the text does not.
    std::array<char16_t, 8> eight;
    eight.fill(units[0]);
    std::memcpy(eight.data(), units, n * sizeof(char16_t));
    return any_in(eight.data());
  }
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (any_in(units + i)) return true;
  }
  // The last units: the eight that end the text, some of them seen already.
  return i < n && any_in(units + n - 8);
#else
  for (const char16_t c : text) {
    if (is_wanted(c)) return true;
  }
  return false;
#endif
}

}  // namespace ostrel
