#include "import/text_decoding.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at p[0], or 0 when it is invalid
// (bad lead byte, missing continuation, overlong form, surrogate, beyond
// U+10FFFF, cut by the end).
std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t left, std::uint32_t& cp) {
  const unsigned b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t extra = 0;
  std::uint32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

// windows-1252's 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

struct NamedEntity {
  std::u16string_view name;
  char16_t value;
};

// The entities that bookmark files carry: the markup's own, the blank and
// the typographic marks that exporters write by name.
constexpr NamedEntity kEntities[] = {
    {u"amp", u'&'},      {u"lt", u'<'},      {u"gt", u'>'},       {u"quot", u'"'},     {u"apos", u'\''},
    {u"nbsp", 0x00A0},   {u"copy", 0x00A9},  {u"reg", 0x00AE},    {u"trade", 0x2122},  {u"hellip", 0x2026},
    {u"mdash", 0x2014},  {u"ndash", 0x2013}, {u"lsquo", 0x2018},  {u"rsquo", 0x2019},  {u"ldquo", 0x201C},
    {u"rdquo", 0x201D},  {u"laquo", 0x00AB}, {u"raquo", 0x00BB},  {u"middot", 0x00B7}, {u"bull", 0x2022},
    {u"yen", 0x00A5},    {u"euro", 0x20AC},  {u"cent", 0x00A2},   {u"pound", 0x00A3},  {u"sect", 0x00A7},
    {u"deg", 0x00B0},    {u"times", 0x00D7}, {u"divide", 0x00F7}, {u"shy", 0x00AD},    {u"iexcl", 0x00A1},
    {u"iquest", 0x00BF},
};

// The longest name looked for after '&', so that a text full of '&' costs
// a bounded look at each.
constexpr std::size_t kLongestEntityName = 8;

// The unit of raw[j] as a number: a byte of UTF-8 stays at or above 0x80,
// so no byte of a character outside ASCII looks like markup.
inline std::uint32_t UnitAt(std::u16string_view raw, std::size_t j) { return raw[j]; }
inline std::uint32_t UnitAt(std::string_view raw, std::size_t j) { return static_cast<unsigned char>(raw[j]); }

bool IsAsciiAlnumUnit(std::uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Writes the code point at `o`: one unit, or a surrogate pair.
inline void PutCodePoint(std::uint32_t cp, char16_t*& o) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *o++ = static_cast<char16_t>(cp);
  }
}

// Reads a reference at raw[i] == '&' (UTF-16, or UTF-8 bytes: a reference
// is ASCII either way). Returns the units it spans (0: not a reference)
// and writes what it stands for at `o`: never more units than it spans.
template <class View>
std::size_t DecodeReference(View raw, std::size_t i, char16_t*& o) {
  std::size_t j = i + 1;
  if (j < raw.size() && UnitAt(raw, j) == '#') {
    ++j;
    const bool hex = j < raw.size() && (UnitAt(raw, j) == 'x' || UnitAt(raw, j) == 'X');
    if (hex) ++j;
    const std::size_t digits_from = j;
    std::uint32_t cp = 0;
    bool too_big = false;
    for (; j < raw.size(); ++j) {
      const std::uint32_t c = UnitAt(raw, j);
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        break;
      }
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10FFFF) {
        too_big = true;
        cp = 0x110000;  // stays beyond Unicode while more digits follow
      }
    }
    if (j == digits_from) return 0;
    if (j < raw.size() && UnitAt(raw, j) == ';') ++j;
    if (too_big || cp == 0) {
      *o++ = kReplacement;
    } else if (cp == u'\r' || cp == u'\n' || cp == u'\t') {
      *o++ = u' ';  // as the same characters written plainly
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A single surrogate is kept as the code unit it names: the list holds
      // such units (a byte of the data file that no character begins is one),
      // and the export writes them as references.
      *o++ = static_cast<char16_t>(cp);
    } else {
      PutCodePoint(cp, o);  // two units only from 0x10000 on: "&#65536" at least
    }
    return j - i;
  }
  while (j < raw.size() && j - i - 1 < kLongestEntityName && IsAsciiAlnumUnit(UnitAt(raw, j))) ++j;
  if (j >= raw.size() || UnitAt(raw, j) != ';') return 0;
  const std::size_t length = j - i - 1;
  for (const NamedEntity& e : kEntities) {
    if (e.name.size() != length) continue;
    std::size_t k = 0;
    while (k < length && UnitAt(raw, i + 1 + k) == e.name[k]) ++k;
    if (k == length) {
      *o++ = e.value;
      return j + 1 - i;
    }
  }
  return 0;
}

// What the HTML text marks: a reference, or a line end or TAB (a blank).
constexpr bool IsHtmlMark(std::uint32_t c) { return c == '&' || c == '\r' || c == '\n' || c == '\t'; }

// Reads the character of UTF-8 at p[i] (a byte at or above 0x80), writes
// it at `o` (U+FFFD for a byte no valid sequence starts with) and returns
// the bytes it took. Two- and three-byte characters are read here; the
// rest by Utf8SequenceAt.
inline std::size_t PutUtf8Character(const unsigned char* p, std::size_t i, std::size_t n, char16_t*& o) {
  const std::uint32_t b = p[i];
  if (b >= 0xE0 && b <= 0xEF && i + 2 < n) {
    const std::uint32_t b1 = p[i + 1];
    const std::uint32_t b2 = p[i + 2];
    if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
      const std::uint32_t cp = ((b & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        *o++ = static_cast<char16_t>(cp);
        return 3;
      }
    }
  } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
    *o++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
    return 2;
  }
  std::uint32_t cp = 0;
  const std::size_t len = Utf8SequenceAt(p + i, n - i, cp);
  if (len == 0) {
    *o++ = kReplacement;
    return 1;
  }
  PutCodePoint(cp, o);
  return len;
}

// Whether the eight bytes at p are all ASCII and none is an HTML mark (or,
// for plain decoding, `marks` false: all ASCII).
inline bool PlainAsciiBlock(const unsigned char* p, bool marks) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  if ((w & kHigh) != 0) return false;
  if (!marks) return true;
  // A byte equal to m shows as a zero byte of w ^ (m * kOnes).
  const auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  return !has_zero(w ^ (kOnes * '&')) && !has_zero(w ^ (kOnes * '\r')) && !has_zero(w ^ (kOnes * '\n')) &&
         !has_zero(w ^ (kOnes * '\t'));
}

// Decodes raw UTF-8 (marks: also the references, line ends and TABs of
// HTML text), written at `o`; returns the end of what it wrote. It writes
// no more units than raw has bytes.
char16_t* DecodeUtf8Into(std::string_view raw, bool marks, char16_t* o) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t n = raw.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // ASCII sixteen bytes at a time: each block is widened and stored whole
    // (there is room: no more units are written than bytes are read), and
    // as much of it kept as comes before its first other byte.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n && p[i] < 0x80) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(v));
      if (marks) {
        const auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        stop |= static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is('&'), is('\r')), _mm_or_si128(is('\n'), is('\t')))));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
      if (stop != 0) {
        const auto plain = static_cast<std::size_t>(std::countr_zero(stop));
        o += plain;
        i += plain;
        break;
      }
      o += 16;
      i += 16;
    }
#endif
    // ASCII eight bytes at a time.
    while (i + 8 <= n && PlainAsciiBlock(p + i, marks)) {
      for (int k = 0; k < 8; ++k) o[k] = static_cast<char16_t>(p[i + k]);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    const std::uint32_t c = p[i];
    if (c >= 0x80) {
      i += PutUtf8Character(p, i, n, o);
    } else if (!marks || !IsHtmlMark(c)) {
      *o++ = static_cast<char16_t>(c);
      ++i;
    } else if (c == '&') {
      const std::size_t used = DecodeReference(raw, i, o);
      if (used == 0) {
        *o++ = u'&';
        ++i;
      } else {
        i += used;
      }
    } else {
      *o++ = u' ';
      i += (c == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
    }
  }
  return o;
}

// The same for HTML text already in UTF-16.
char16_t* HtmlTextInto(std::u16string_view raw, char16_t* o) {
  const std::size_t n = raw.size();
  for (std::size_t i = 0; i < n;) {
    const char16_t c = raw[i];
    if (!IsHtmlMark(c)) {
      *o++ = c;
      ++i;
    } else if (c == u'&') {
      const std::size_t used = DecodeReference(raw, i, o);
      if (used == 0) {
        *o++ = u'&';
        ++i;
      } else {
        i += used;
      }
    } else {
      *o++ = u' ';
      i += (c == u'\r' && i + 1 < n && raw[i + 1] == u'\n') ? 2 : 1;
    }
  }
  return o;
}

// Appends what `write` writes, given room for `most` units.
template <class Write>
void AppendWritten(std::u16string& out, std::size_t most, const Write& write) {
  const std::size_t at = out.size();
  out.resize(at + most);
  char16_t* const begin = out.data() + at;
  out.resize(at + static_cast<std::size_t>(write(begin) - begin));
}

}  // namespace

void DecodeUtf8(std::string_view bytes, std::u16string& out) {
  AppendWritten(out, bytes.size(), [&](char16_t* o) { return DecodeUtf8Into(bytes, false, o); });
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(p + i, n - i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void DecodeWindows1252(std::string_view bytes, std::u16string& out) {
  out.reserve(out.size() + bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F && kWindows1252High[b - 0x80] != 0) {
      out += kWindows1252High[b - 0x80];
    } else {
      out += static_cast<char16_t>(b);
    }
  }
}

void DecodeUtf16(std::string_view bytes, bool big_endian, std::u16string& out) {
  out.reserve(out.size() + bytes.size() / 2 + 1);
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  if (i < bytes.size()) out += kReplacement;
}

void AppendHtmlText(std::u16string_view raw, std::u16string& out) {
  AppendWritten(out, raw.size(), [&](char16_t* o) { return HtmlTextInto(raw, o); });
}

void AppendHtmlTextUtf8(std::string_view raw, std::u16string& out) {
  AppendWritten(out, raw.size(), [&](char16_t* o) { return DecodeUtf8Into(raw, true, o); });
}

char16_t* WriteHtmlText(std::u16string_view raw, char16_t* out) { return HtmlTextInto(raw, out); }

char16_t* WriteHtmlTextUtf8(std::string_view raw, char16_t* out) { return DecodeUtf8Into(raw, true, out); }

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c; }

bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool EqualsAsciiNoCase(std::u16string_view a, std::string_view ascii) {
  if (a.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(static_cast<char16_t>(ascii[i]))) return false;
  }
  return true;
}

bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsNonAddressLink(std::u16string_view url) {
  std::size_t i = 0;
  while (i < url.size() && url[i] <= u' ') ++i;
  url.remove_prefix(i);
  if (url.empty()) return false;
  const char16_t first = AsciiLower(url[0]);
  if (first != u'j' && first != u'd' && first != u'p') return false;  // no scheme below can start it
  for (const std::u16string_view scheme : {u"javascript:", u"data:", u"place:"}) {
    if (StartsWithAsciiNoCase(url, scheme)) return true;
  }
  return false;
}

}  // namespace ostrel
