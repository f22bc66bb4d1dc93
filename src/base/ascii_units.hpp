#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {

// The ASCII fast path that the codecs and the UTF-8 encoder share: a run of
// units below 0x80 is its own bytes in code page 932 and in UTF-8 alike.
// Writes the units below 0x80 at the start of the `count` units at u to dst
// as bytes and returns how many there were. May write up to `count` bytes.
inline std::size_t CopyAsciiUnits(const char16_t* u, std::size_t count, char* dst) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    const auto ascii =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)));
    if (ascii != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(ascii)) / 2;
  }
  if (i < count && count >= 8) {
    // The last units: the eight that end there, overlapping units already
    // known to be ASCII (and already written as the same bytes).
    const std::size_t last = count - 8;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + last));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + last), _mm_packus_epi16(v, v));
    const auto ascii =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)));
    return last + static_cast<std::size_t>(std::countr_one(ascii)) / 2;
  }
#else
  for (; i + 4 <= count; i += 4) {
    std::uint64_t four;
    std::memcpy(&four, u + i, sizeof four);
    if ((four & 0xFF80FF80FF80FF80ULL) != 0) break;
    for (std::size_t k = 0; k < 4; ++k) dst[i + k] = static_cast<char>(u[i + k]);
  }
#endif
  for (; i < count && u[i] < 0x80; ++i) dst[i] = static_cast<char>(u[i]);
  return i;
}

// The way back, for the decoders: writes the bytes below 0x80 at the start
// of the `count` bytes at p to dst as units and returns how many there
// were. May write up to `count` units.
// Always inlined: called for every field of every line read, where a call
// costs as much as the widening of a short field.
[[gnu::always_inline]] inline std::size_t WidenAsciiBytes(const unsigned char* p, std::size_t count, char16_t* dst) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(v, zero));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  if (i < count && count >= 16) {
    // The last bytes: the sixteen that end there, overlapping bytes already
    // known to be ASCII (and already written as the same units).
    const std::size_t last = count - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last + 8), _mm_unpackhi_epi8(v, zero));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(v)) | 0x10000u;
    return last + static_cast<std::size_t>(std::countr_zero(mask));
  }
  if (count >= 8 && count < 16) {
    // A short run (a field of a line): eight bytes at a time, the second
    // eight ending where the bytes end.
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(v, zero));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFu;
    if (mask != 0) return static_cast<std::size_t>(std::countr_zero(mask));
    const std::size_t last = count - 8;
    const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), _mm_unpacklo_epi8(w, zero));
    const auto tail = (static_cast<unsigned>(_mm_movemask_epi8(w)) & 0xFFu) | 0x100u;
    return last + static_cast<std::size_t>(std::countr_zero(tail));
  }
#endif
  if (count >= 4 && count < 8) {
    // Four to seven bytes (a field of a short line): the first four and
    // the last four at once when all are ASCII.
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + count - 4, 4);
    if (((first | last) & 0x80808080u) == 0) {
      for (std::size_t k = 0; k < 4; ++k) {
        dst[k] = p[k];
        dst[count - 4 + k] = p[count - 4 + k];
      }
      return count;
    }
  }
  for (; i < count && p[i] < 0x80; ++i) dst[i] = p[i];
  return i;
}

}  // namespace ostrel
