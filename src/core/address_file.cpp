#include "core/address_file.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii_units.hpp"
#include "core/safe_file.hpp"

namespace ostrel {
namespace {

// The data file holds one entry per line: Name,URL,Category,Comment in the
// code page, each line ended by CR LF. Fields are written as they are (the
// classic line), which is the form every existing file has. The Comment is
// everything after the third comma, commas included: files of earlier
// versions hold comments with commas in them, and this keeps those lines
// as they were (the texts, and every byte of a character that has one code
// in the code page).
//
// An entry that this form cannot carry (a comma in the Name, URL or
// Category, a CR or LF in any field, a character the code page cannot hold,
// or bytes that would read back as something else) is written in an escaped
// line instead: the marker bytes 0x81 '%', then the fields with '%', ',',
// CR, LF and every code unit the code page cannot hold as itself escaped.
// docs/file-format.md gives the grammar and the rules.
//
// In code page 932 (and the other double-byte ANSI code pages) no character
// encodes to 0x81 '%': 0x81 is a lead byte and '%' cannot end it. A kept raw
// byte 0x81 before '%', or a single-byte code page in which 0x81 is a
// character, can still begin a classic line with those bytes, so the writer
// checks every classic line it builds and writes one that starts with the
// marker escaped (AppendClassicLine).
constexpr std::string_view kEscapedMarker = "\x81%";

constexpr std::array<Column, 4> kFileColumns = {Column::Name, Column::URL, Column::Category, Column::Comment};

// The characters an escaped field writes as '%' and two hex digits.
struct Escape {
  char16_t c;
  std::u16string_view code;
};
constexpr std::array<Escape, 4> kEscapes = {{{u'%', u"25"}, {u',', u"2C"}, {u'\r', u"0D"}, {u'\n', u"0A"}}};

const Escape* EscapeOf(char16_t c) {
  for (const Escape& e : kEscapes)
    if (e.c == c) return &e;
  return nullptr;
}

// What a field holds that the classic line cannot simply carry, found in one
// pass without a branch per code unit.
struct FieldScan {
  bool comma = false;
  bool line_break = false;
  bool raw_byte = false;
};

FieldScan ScanField(std::u16string_view field) {
  unsigned comma = 0;
  unsigned line_break = 0;
  unsigned raw_byte = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time where the processor has SSE2 (every x86-64).
  __m128i commas = _mm_setzero_si128();
  __m128i breaks = _mm_setzero_si128();
  __m128i raws = _mm_setzero_si128();
  const auto add_units = [&](const __m128i v) {
    commas = _mm_or_si128(commas, _mm_cmpeq_epi16(v, _mm_set1_epi16(u',')));
    breaks = _mm_or_si128(breaks, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r')),
                                               _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n'))));
    raws = _mm_or_si128(raws, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                              _mm_set1_epi16(static_cast<short>(0xDC80))));
  };
  const auto add = [&](std::size_t at) {
    add_units(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + at)));
  };
  // Four units, the upper four lanes left empty (a zero unit is none of
  // the three).
  const auto add_four = [&](std::size_t at) {
    add_units(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(field.data() + at)));
  };
  for (; i + 8 <= field.size(); i += 8) add(i);
  if (i < field.size() && field.size() >= 8) {
    add(field.size() - 8);  // the last eight, overlapping units already seen
    i = field.size();
  } else if (i < field.size() && field.size() >= 4) {
    // A short field (a category, a name of a word): the first four and the
    // last four.
    add_four(0);
    add_four(field.size() - 4);
    i = field.size();
  }
  comma = static_cast<unsigned>(_mm_movemask_epi8(commas));
  line_break = static_cast<unsigned>(_mm_movemask_epi8(breaks));
  raw_byte = static_cast<unsigned>(_mm_movemask_epi8(raws));
#endif
  for (const char16_t c : field.substr(i)) {
    comma |= static_cast<unsigned>(c == u',');
    line_break |= static_cast<unsigned>(c == u'\r') | static_cast<unsigned>(c == u'\n');
    raw_byte |= static_cast<unsigned>(static_cast<char16_t>(c - 0xDC80) < 0x80);
  }
  return {comma != 0, line_break != 0, raw_byte != 0};
}

void AppendHex4(std::u16string& out, char16_t c) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u"%u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// One field in the escaped form: every code unit that the code page cannot
// hold as itself becomes %uXXXX.
void AppendEscapedField(std::u16string_view field, const TextCodec& codec, std::u16string& out) {
  std::string probe;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char16_t c = field[i];
    if (const Escape* e = EscapeOf(c)) {
      out += u'%';
      out += e->code;
      continue;
    }
    probe.clear();
    if (IsSurrogate(c) || codec.Encode(std::u16string_view(&c, 1), probe) != 1) {
      AppendHex4(out, c);
    } else {
      out += c;
    }
  }
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Undoes AppendEscapedField. A '%' that starts no known escape stays as it is.
std::u16string UnescapeField(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') {
      out += s[i];
      continue;
    }
    const std::u16string_view rest = s.substr(i + 1);
    if (rest.size() >= 5 && rest[0] == u'u') {
      int v = 0;
      for (std::size_t k = 1; k < 5 && v >= 0; ++k) {
        const int h = HexValue(rest[k]);
        v = h < 0 ? -1 : v * 16 + h;
      }
      if (v >= 0) {
        out += static_cast<char16_t>(v);
        i += 5;
        continue;
      }
    }
    const auto e = std::find_if(kEscapes.begin(), kEscapes.end(),
                                [&](const Escape& x) { return rest.substr(0, 2) == x.code; });
    if (e != kEscapes.end()) {
      out += e->c;
      i += 2;
    } else {
      out += u'%';
    }
  }
  return out;
}

// Writes the entry's classic line; false (with `out` as it was) when the
// classic form would not read back as the same four texts.
bool AppendClassicLine(const AddressTexts& entry, const TextCodec& codec, std::string& out) {
  const std::size_t start = out.size();
  bool raw_bytes = false;
  for (std::size_t f = 0; f < kFileColumns.size(); ++f) {
    const std::u16string_view field = entry[static_cast<std::size_t>(kFileColumns[f])];
    const FieldScan scan = ScanField(field);
    // A comma in the last field reads back as part of it.
    const bool last = f + 1 == kFileColumns.size();
    if ((scan.comma && !last) || scan.line_break) {
      out.resize(start);
      return false;
    }
    raw_bytes = raw_bytes || scan.raw_byte;
    if (f > 0) out += ',';
    if (codec.Encode(field, out) != field.size()) {
      out.resize(start);
      return false;
    }
  }
  const std::string_view line(out.data() + start, out.size() - start);
  // A classic line must never read as an escaped one.
  bool ok = line.substr(0, kEscapedMarker.size()) != kEscapedMarker;
  if (ok && raw_bytes) {
    // Bytes kept from an invalid sequence may join their new neighbours into
    // a valid character; only write them raw if they read back unchanged.
    std::u16string back;
    codec.Decode(line, back);
    std::u16string expected(entry[static_cast<std::size_t>(kFileColumns[0])]);
    for (std::size_t f = 1; f < kFileColumns.size(); ++f) {
      expected += u',';
      expected += entry[static_cast<std::size_t>(kFileColumns[f])];
    }
    ok = back == expected;
  }
  if (!ok) out.resize(start);
  return ok;
}

void AppendEscapedLine(const AddressTexts& entry, const TextCodec& codec, std::string& out) {
  std::u16string text;
  for (std::size_t f = 0; f < kFileColumns.size(); ++f) {
    if (f > 0) text += u',';
    AppendEscapedField(entry[static_cast<std::size_t>(kFileColumns[f])], codec, text);
  }
  out += kEscapedMarker;
  (void)codec.Encode(text, out);  // every code unit left is one the code page holds
}

// Where the first three `c` of `text` are (npos for those it lacks), in one
// pass eight units at a time where the processor has SSE2: a decoded line is
// short, so one pass over it costs less than a search for each comma (and
// the library's find for 16-bit units goes one unit at a time).
std::array<std::size_t, 3> FirstThree(std::u16string_view text, char16_t c) {
  std::array<std::size_t, 3> at = {std::u16string_view::npos, std::u16string_view::npos,
                                   std::u16string_view::npos};
  std::size_t found = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  // Each hit is two bits of the mask, one for each byte of the unit.
  const auto take = [&](std::size_t base, unsigned hits) {
    while (hits != 0) {
      at[found++] = base + static_cast<std::size_t>(std::countr_zero(hits)) / 2;
      if (found == at.size()) return true;
      hits &= hits - 1;
      hits &= hits - 1;
    }
    return false;
  };
  for (; i + 8 <= text.size(); i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (take(i, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted))))) return at;
  }
  if (i < text.size() && text.size() >= 8) {
    // The last eight units, without those before i.
    const std::size_t last = text.size() - 8;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + last));
    take(i, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted))) >> (2 * (i - last)));
    return at;
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == c) {
      at[found++] = i;
      if (found == at.size()) break;
    }
  }
  return at;
}

// Splits `line` at its first three commas into four fields; the last one
// keeps any further commas, and missing fields stay empty.
template <typename Char, typename Emit>
void SplitFields(std::basic_string_view<Char> line, Char comma, Emit emit) {
  const std::array<std::size_t, 3> commas = FirstThree(line, comma);
  std::size_t begin = 0;
  for (int f = 0; f < 4; ++f) {
    if (begin > line.size()) {
      emit(f, std::basic_string_view<Char>());
      continue;
    }
    std::size_t end = f == 3 ? std::basic_string_view<Char>::npos : commas[static_cast<std::size_t>(f)];
    if (end == std::basic_string_view<Char>::npos) end = line.size();
    emit(f, line.substr(begin, end - begin));
    begin = end + 1;
  }
}

// What TextCodec::DecodeInto writes for the `n` bytes at p, by the code
// page's tables (TextCodec::Tables): the reader decodes each field of a
// line itself, without a call into the codec for each. With kExact,
// `exact` becomes false for a character read in the code that Encode does
// not write, as DecodeExact tells it. `readable` bytes may be read from p
// (at least n); `dst` has room for kWidenedAtOnce units more than n, which
// it may write.
constexpr std::size_t kWidenedAtOnce = 16;

template <bool kExact>
std::size_t DecodeByTables(const unsigned char* p, std::size_t n, std::size_t readable,
                           const TextCodec::CodeTables& tables, char16_t* dst, bool& exact) {
  char16_t* const first = dst;
  std::size_t i = 0;
  bool ascii_done = false;  // the bytes before i are decoded, and p[i] is no ASCII
#if defined(__SSE2__)
  if (n <= kWidenedAtOnce && readable >= kWidenedAtOnce) {
    // A short field (most are): its sixteen bytes widened at once, without
    // a look at its length first. All of a field of ASCII is then done;
    // of any other, the ASCII before its first other byte.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(v, zero));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & (0xFFFFu >> (kWidenedAtOnce - n));
    if (high == 0) return n;
    i = static_cast<std::size_t>(std::countr_zero(high));
    dst += i;
    ascii_done = true;
  }
#else
  (void)readable;
#endif
  while (i < n) {
    if (!ascii_done) {
      const std::size_t ascii = WidenAsciiBytes(p + i, n - i, dst);
      i += ascii;
      dst += ascii;
      if (i == n) break;
    }
    ascii_done = false;
    TextCodec::DecodeRun<kExact>(tables, p, n, i, n, true, dst, exact);
  }
  return static_cast<std::size_t>(dst - first);
}

// Where the first three commas of a line are, from the line's start, and
// how many of them it has (at most three are looked for).
struct LineCommas {
  std::array<std::size_t, 3> at{};
  std::size_t count = 0;
};

// Adds the row of each line to a list. `text` is room for the decoded line,
// kept from one line to the next. With `keys`, the AddressLineKey of each
// row goes there too (LineKeys).
class ListLineSink {
 public:
  static constexpr bool kWantsCommas = true;

  explicit ListLineSink(AddressList& list, std::vector<EntryHash>* keys = nullptr) : list_(list), keys_(keys) {}

  // `readable`: the bytes that may be read from the line's start, at least
  // its size.
  void Line(std::string_view line, std::size_t readable, const LineCommas& commas, const TextCodec& codec,
            std::u16string& text) {
    AddressTexts texts{};
    if (line.substr(0, kEscapedMarker.size()) == kEscapedMarker) {
      std::array<std::u16string, 4> unescaped;
      text.clear();
      codec.Decode(line.substr(kEscapedMarker.size()), text);
      SplitFields<char16_t>(text, u',', [&](int f, std::u16string_view s) {
        unescaped[f] = UnescapeField(s);
        texts[static_cast<std::size_t>(kFileColumns[f])] = unescaped[f];
      });
      Keep([&] { return AddressLineKey(texts, codec); });
      list_.AddTexts(texts);
      return;
    }
    // A comma byte is always a comma (TextCodec), so the line's fields are
    // cut at its first three comma bytes and each is decoded on its own,
    // straight to where the row's texts will lie in the list's block, one
    // after the other: the row is laid down around them, nothing copied.
    // A field the line does not have stays a view of nothing.
    const std::size_t present = commas.count + 1;
    const std::size_t most = line.size() - commas.count;  // a unit a byte at most
    // Room for sixteen units more: a short field is widened sixteen bytes
    // at once (DecodeByTables), whatever follows it.
    char16_t* to = list_.BulkRoom(most + kWidenedAtOnce);
    if (to == nullptr) {
      // The row goes elsewhere (a new block, texts apart): decoded beside.
      text.resize(most + kWidenedAtOnce);
      to = text.data();
    }
    bool exact = true;
    bool* const want_exact = keys_ != nullptr ? &exact : nullptr;
    std::size_t begin = 0;
    std::size_t at = 0;
    if (!tables_known_) {
      tables_ = codec.Tables();
      tables_known_ = true;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t f = 0; f < present; ++f) {
      const std::size_t end = f < commas.count ? commas.at[f] : line.size();
      std::size_t units;
      if (tables_ == nullptr) {
        units = codec.DecodeInto(line.substr(begin, end - begin), to + at, want_exact);
      } else if (want_exact != nullptr) {
        units = DecodeByTables<true>(bytes + begin, end - begin, readable - begin, *tables_, to + at, exact);
      } else {
        units = DecodeByTables<false>(bytes + begin, end - begin, readable - begin, *tables_, to + at, exact);
      }
      texts[static_cast<std::size_t>(kFileColumns[f])] = std::u16string_view(to + at, units);
      at += units;
      begin = end + 1;
    }
    Keep([&] { return LineKey(line, texts, codec, exact && present == 4); });
    list_.AddTexts(texts);
  }

 private:
  // The key of a classic line. The line is the one the writer writes for
  // its texts when the codec writes every character of it as it was read
  // (`exact`), all four fields are there, and CR and LF are written as
  // themselves (so a text read from a line holds neither, which the classic
  // line could not carry): then its bytes are hashed as they are. Any other
  // line (written by another program, say) is keyed by the line the writer
  // would write.
  EntryHash LineKey(std::string_view line, const AddressTexts& texts, const TextCodec& codec, bool exact) {
    if (!line_ends_known_) {
      std::string ends;
      line_ends_are_bytes_ = codec.Encode(u"\r\n", ends) == 2 && ends == "\r\n";
      line_ends_known_ = true;
    }
    if (exact && line_ends_are_bytes_) return HashBytes(line);
    return AddressLineKey(texts, codec);
  }

  // The keys are no reason to fail a read: without room for them, the read
  // goes on and gives none.
  template <class Key>
  void Keep(Key key) {
    if (keys_ == nullptr) return;
    try {
      keys_->push_back(key());
    } catch (const std::bad_alloc&) {
      *keys_ = std::vector<EntryHash>();
      keys_ = nullptr;
    }
  }

  AddressList& list_;
  std::vector<EntryHash>* keys_;
  const TextCodec::CodeTables* tables_ = nullptr;
  bool tables_known_ = false;
  bool line_ends_known_ = false;
  bool line_ends_are_bytes_ = false;
};

// Hands the four texts of each line to a callback as views into buffers
// that the next line reuses: nothing is allocated for a classic line.
class EntryLineSink {
 public:
  static constexpr bool kWantsCommas = false;

  EntryLineSink(const EntryFieldsSink& each, const TextCodec& codec) : each_(each), decoder_(codec) {}

  void Line(std::string_view line, std::size_t, const LineCommas&, const TextCodec&, std::u16string&) {
    each_(decoder_.Decode(line));
  }

 private:
  const EntryFieldsSink& each_;
  AddressLineDecoder decoder_;
};

// Hands each line's bytes to a callback.
class RawLineSink {
 public:
  static constexpr bool kWantsCommas = false;

  explicit RawLineSink(const std::function<void(std::string_view)>& each) : each_(each) {}
  void Line(std::string_view line, std::size_t, const LineCommas&, const TextCodec&, std::u16string&) {
    each_(line);
  }

 private:
  const std::function<void(std::string_view)>& each_;
};

// Looks in data[from, size) for the end of the line that starts at `from`
// (its first CR or LF) and, with kCommas, for the first three commas before
// it, in one pass sixteen bytes at a time where the processor has SSE2.
// Returns size when the bytes hold no line end; `commas` then has those of
// the part seen.
template <bool kCommas>
std::size_t ScanLine(const char* data, std::size_t size, std::size_t from, LineCommas& commas) {
  // Kept in registers: stores through `commas` would be read back at once.
  std::size_t count = commas.count;
  std::array<std::size_t, 3> at = commas.at;
  const auto done = [&](std::size_t end) {
    commas.count = count;
    commas.at = at;
    return end;
  };
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  [[maybe_unused]] const __m128i comma = _mm_set1_epi8(',');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if constexpr (kCommas) {
      auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)));
      if (ends != 0) hits &= (1u << std::countr_zero(ends)) - 1;  // only those before the line end
      for (; hits != 0 && count < at.size(); hits &= hits - 1)
        at[count++] = i + static_cast<std::size_t>(std::countr_zero(hits)) - from;
    }
    if (ends != 0) return done(i + static_cast<std::size_t>(std::countr_zero(ends)));
  }
#endif
  for (; i < size; ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') return done(i);
    if constexpr (kCommas) {
      if (c == ',' && count < at.size()) at[count++] = i - from;
    }
  }
  return done(size);
}

// Cuts bytes that arrive in pieces into lines and hands each to the sink,
// with the line's first three commas when the sink wants them (found in the
// same pass as the line's end). A line ends at CR LF, a lone CR or a lone
// LF; since an empty line adds no row, that is the same as ending a line at
// every CR and every LF and skipping the empty ones. A line cut by the end
// of a piece is kept until the rest arrives.
template <class Sink>
class LineDecoder {
 public:
  LineDecoder(Sink& sink, const TextCodec& codec) : sink_(sink), codec_(codec) {}

  void Feed(std::string_view piece) {
    const char* const data = piece.data();
    const std::size_t size = piece.size();
    std::size_t begin = 0;
    if (!carry_.empty()) {
      LineCommas unused;
      const std::size_t end = ScanLine<false>(data, size, 0, unused);
      carry_.append(data, end);
      if (end == size) return;
      LineCarried();
      begin = end + 1;
    }
    // Sixty-four bytes at a time: a bit for each line end and each comma,
    // so that every byte is looked at once however short the lines.
    std::size_t start = begin;  // of the line being read
    LineCommas commas;
    for (std::size_t block = begin; block < size; block += 64) {
      std::uint64_t ends;
      std::uint64_t marks;
      if (size - block >= 64) {
        MarkBlock(data + block, ends, marks);
      } else {
        char last[64] = {};  // zero bytes are neither
        std::memcpy(last, data + block, size - block);
        MarkBlock(last, ends, marks);
      }
      for (; ends != 0; ends &= ends - 1) {
        const std::size_t end = block + static_cast<std::size_t>(std::countr_zero(ends));
        const std::uint64_t before = (ends & (~ends + 1)) - 1;  // the bits below this line end
        TakeCommas(marks & before, block, start, commas);
        marks &= ~before;
        // The LF of a CR LF ends an empty line, which adds no row: MarkBlock
        // leaves it out when it is in the same block as its CR, and the next
        // line starts after it. (Else it is an end of its own, of nothing.)
        if (end > start) Line(std::string_view(data + start, end - start), size - start, commas);
        start = end + 1;
        if (data[end] == '\r' && start < size && data[start] == '\n') ++start;
        commas = LineCommas();
      }
      TakeCommas(marks, block, start, commas);
    }
    carry_.append(data + start, size - start);
  }

  // The last line, which has no line end.
  void Finish() {
    if (!carry_.empty()) LineCarried();
  }

 private:
  // The line ends (CR, LF; not the LF right after a CR) and, when the sink
  // wants them, the commas of the 64 bytes at p, as bits.
  static void MarkBlock(const char* p, std::uint64_t& ends, std::uint64_t& marks) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    marks = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const auto cr = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
      const auto lf = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
      crs |= static_cast<std::uint64_t>(cr) << (16 * k);
      lfs |= static_cast<std::uint64_t>(lf) << (16 * k);
      if constexpr (Sink::kWantsCommas) {
        const auto c = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
        marks |= static_cast<std::uint64_t>(c) << (16 * k);
      }
    }
#else
    for (int j = 0; j < 64; ++j) {
      crs |= static_cast<std::uint64_t>(p[j] == '\r') << j;
      lfs |= static_cast<std::uint64_t>(p[j] == '\n') << j;
      if constexpr (Sink::kWantsCommas) marks |= static_cast<std::uint64_t>(p[j] == ',') << j;
    }
#endif
    ends = crs | (lfs & ~(crs << 1));
  }

  // The commas at the set bits of `bits` (of the block at `block`) for the
  // line that starts at `start`, up to its first three.
  static void TakeCommas(std::uint64_t bits, std::size_t block, std::size_t start, LineCommas& commas) {
    if constexpr (Sink::kWantsCommas) {
      for (; bits != 0 && commas.count < commas.at.size(); bits &= bits - 1)
        commas.at[commas.count++] = block + static_cast<std::size_t>(std::countr_zero(bits)) - start;
    } else {
      (void)bits;
      (void)block;
      (void)start;
      (void)commas;
    }
  }

  // The line put together from the ends of pieces, now whole.
  void LineCarried() {
    LineCommas commas;
    if constexpr (Sink::kWantsCommas) ScanLine<true>(carry_.data(), carry_.size(), 0, commas);
    Line(carry_, carry_.size(), commas);
    carry_.clear();
  }

  void Line(std::string_view line, std::size_t readable, const LineCommas& commas) {
    sink_.Line(line, readable, commas, codec_, text_);
    // The room of a very long line is not kept for the ordinary ones after it.
    if (text_.capacity() > 64 * 1024) text_ = std::u16string();
  }

  Sink& sink_;
  const TextCodec& codec_;
  std::string carry_;
  std::u16string text_;
};

// The checksum of a FileStamp, over bytes that may arrive in pieces: four
// independent lanes of eight bytes each, every lane through a multiply and
// a shift, so that the processor works on the four at once; the last bytes
// (zero-padded), the size and the lanes are folded together at the end.
// Cheap, and it tells two different contents apart.
class StampHasher {
 public:
  void Add(std::string_view bytes) {
    size_ += bytes.size();
    if (tail_size_ > 0) {
      const std::size_t take = std::min(bytes.size(), sizeof tail_ - tail_size_);
      std::memcpy(tail_ + tail_size_, bytes.data(), take);
      tail_size_ += take;
      bytes.remove_prefix(take);
      if (tail_size_ < sizeof tail_) return;
      Mix(tail_);
      tail_size_ = 0;
    }
    const std::size_t whole = bytes.size() / kBlock * kBlock;
    MixBlocks(bytes.data(), whole);
    bytes.remove_prefix(whole);
    std::memcpy(tail_, bytes.data(), bytes.size());
    tail_size_ = bytes.size();
  }

  FileStamp Finish() const {
    StampHasher last = *this;
    std::memset(last.tail_ + tail_size_, 0, sizeof tail_ - tail_size_);
    last.Mix(last.tail_);
    std::uint64_t h = size_ ^ (static_cast<std::uint64_t>(tail_size_) << 56);
    for (const std::uint64_t lane : last.lanes_) {
      h = (h ^ lane) * kMultiplier;
      h ^= h >> 33;
    }
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    return FileStamp{size_, h};
  }

 private:
  static constexpr std::size_t kBlock = 32;
  static constexpr std::uint64_t kMultiplier = 0xFF51AFD7ED558CCDULL;

  void Mix(const char* block) { MixBlocks(block, kBlock); }

  // Mixes `bytes` (a multiple of kBlock) into the lanes. The lanes stay in
  // registers for the whole run: written through the member array, every
  // block would wait for the stores of the one before (the bytes may alias
  // it), which made the stamp of a file four times slower than its read.
  void MixBlocks(const char* p, std::size_t bytes) {
    std::uint64_t a = lanes_[0];
    std::uint64_t b = lanes_[1];
    std::uint64_t c = lanes_[2];
    std::uint64_t d = lanes_[3];
    const auto mix = [](std::uint64_t lane, const char* at) {
      std::uint64_t w;
      std::memcpy(&w, at, sizeof w);
      lane = (lane ^ w) * kMultiplier;
      return lane ^ (lane >> 31);
    };
    for (const char* const end = p + bytes; p != end; p += kBlock) {
      a = mix(a, p);
      b = mix(b, p + 8);
      c = mix(c, p + 16);
      d = mix(d, p + 24);
    }
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
  }

  std::uint64_t lanes_[4] = {0xCBF29CE484222325ULL, 0x9E3779B97F4A7C15ULL, 0xBF58476D1CE4E5B9ULL,
                             0x94D049BB133111EBULL};
  std::uint64_t size_ = 0;
  char tail_[kBlock] = {};
  std::size_t tail_size_ = 0;
};

// The file's line for one entry.
void AppendLine(const AddressTexts& entry, const TextCodec& codec, std::string& out) {
  AppendAddressLine(entry, codec, out);
  out += "\r\n";
}

// Room a line put straight into the save's buffer needs beyond two bytes
// a unit: its three commas, CR LF, and the eight bytes that a store of
// eight units' bytes may write past its end.
constexpr std::size_t kLineSlack = 3 + 2 + 8;

// Puts the bytes of one field at `dst` by the code page's table of unit
// codes (TextCodec::Tables) and returns where they end; `refused`
// becomes nonzero when the field holds what the plain line cannot carry:
// a unit the code page cannot hold, a kept byte (its line is checked by
// reading it back), a CR or LF, or a comma unless `commas_allowed`. May
// write up to eight bytes past the end it returns.
char* PutField(std::u16string_view field, const std::uint16_t* codes, bool commas_allowed, char* dst,
               unsigned& refused) {
  const char16_t* const u = field.data();
  const std::size_t n = field.size();
  std::size_t i = 0;
  const auto put_unit = [&](char16_t c) {
    if (c < 0x80) {
      *dst++ = static_cast<char>(c);
      refused |= static_cast<unsigned>(c == u'\r') | static_cast<unsigned>(c == u'\n') |
                 static_cast<unsigned>(!commas_allowed && c == u',');
      return;
    }
    const std::uint16_t code = codes[c];
    refused |= static_cast<unsigned>(code == 0) | static_cast<unsigned>(static_cast<char16_t>(c - 0xDC80) < 0x80);
    // Two bytes always stored, the end moved by the code's length: a
    // two-byte code is at least 0x8100, a one-byte code 0x100 + byte.
    const unsigned two = code >> 15;
    dst[0] = static_cast<char>(code >> (8 * two));
    dst[1] = static_cast<char>(code & 0xFF);
    dst += 1 + two;
  };
#if defined(__SSE2__)
  // Eight units at a time while they are ASCII, each eight also compared
  // with the units that refuse the line.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i comma = _mm_set1_epi16(static_cast<short>(commas_allowed ? u'\n' : u','));
  __m128i marks = _mm_setzero_si128();
  const auto mark = [&](const __m128i v) {
    marks = _mm_or_si128(marks, _mm_or_si128(_mm_cmpeq_epi16(v, comma),
                                             _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r')),
                                                          _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n')))));
  };
  const auto ascii_lanes = [&](const __m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())));
  };
  char* const start = dst;
  while (n - i >= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    const unsigned ascii = ascii_lanes(v);
    // Marks of ASCII units after the first other unit come again later:
    // they only say the same.
    mark(v);
    if (ascii == 0xFFFF) {
      i += 8;
      dst += 8;
      continue;
    }
    const auto k = static_cast<std::size_t>(std::countr_one(ascii)) / 2;
    i += k;
    dst += k;
    do {
      put_unit(u[i++]);
    } while (i < n && u[i] >= 0x80);
  }
  if (i < n && n >= 8 && static_cast<std::size_t>(dst - start) == i) {
    // The last units of a field that was ASCII so far (one byte a unit):
    // the eight that end there, overlapping units already put (as the same
    // bytes), when they are ASCII too.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + n - 8));
    if (ascii_lanes(v) == 0xFFFF) {
      mark(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(start + n - 8), _mm_packus_epi16(v, v));
      dst = start + n;
      i = n;
    }
  }
  if (n - i >= 4) {
    // Four to seven units left: the first four and the last four at once
    // when all are ASCII (a name of a word, a category).
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + n - 4)));
    if (ascii_lanes(v) == 0xFFFF) {
      mark(v);
      const __m128i bytes = _mm_packus_epi16(v, v);
      const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
      const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
      std::memcpy(dst, &first, 4);
      std::memcpy(dst + (n - i) - 4, &last, 4);
      dst += n - i;
      i = n;
    }
  }
  refused |= static_cast<unsigned>(_mm_movemask_epi8(marks));
#endif
  for (; i < n; ++i) put_unit(u[i]);
  return dst;
}

// The entry's classic line and CR LF, put straight at `out` (room for
// `room` bytes) by the code page's unit codes, when it is a line that none
// of AppendClassicLine's checks stops: every unit held, no kept byte, no
// comma in the first three fields, no CR or LF, no start that reads as an
// escaped line. The bytes are then AppendLine's. Returns the bytes put, or
// 0 for any other line (what lies at `out` then is of no use): AppendLine
// makes it.
std::size_t PutPlainLine(const AddressTexts& entry, const std::uint16_t* codes, char* out, std::size_t room) {
  std::size_t units = 0;
  for (const std::u16string_view field : entry) units += field.size();
  if (room < kLineSlack || (room - kLineSlack) / 2 < units) return 0;
  unsigned refused = 0;
  char* p = out;
  for (std::size_t f = 0; f < kFileColumns.size(); ++f) {
    if (f > 0) *p++ = ',';
    const bool last = f + 1 == kFileColumns.size();  // a comma in the last field reads back as part of it
    p = PutField(entry[static_cast<std::size_t>(kFileColumns[f])], codes, last, p, refused);
  }
  const auto size = static_cast<std::size_t>(p - out);
  if (refused != 0 || std::string_view(out, size).substr(0, kEscapedMarker.size()) == kEscapedMarker) return 0;
  *p++ = '\r';
  *p++ = '\n';
  return size + 2;
}

}  // namespace

void AppendAddressLine(const AddressTexts& entry, const TextCodec& codec, std::string& out) {
  if (!AppendClassicLine(entry, codec, out)) AppendEscapedLine(entry, codec, out);
}

EntryHash AddressLineKey(const AddressTexts& entry, const TextCodec& codec) {
  std::string line;
  AppendAddressLine(entry, codec, line);
  return HashBytes(line);
}

EntryFields AddressLineDecoder::Decode(std::string_view line) {
  AddressTexts fields{};
  // The room of a very long line is not kept for the ordinary ones after it.
  if (text_.capacity() > 64 * 1024) {
    text_ = std::u16string();
  } else {
    text_.clear();
  }
  if (line.substr(0, kEscapedMarker.size()) == kEscapedMarker) {
    codec_.Decode(line.substr(kEscapedMarker.size()), text_);
    SplitFields<char16_t>(text_, u',', [&](int f, std::u16string_view s) {
      unescaped_[f] = UnescapeField(s);
      fields[static_cast<std::size_t>(kFileColumns[f])] = unescaped_[f];
    });
  } else {
    codec_.Decode(line, text_);
    SplitFields<char16_t>(text_, u',', [&](int f, std::u16string_view s) {
      fields[static_cast<std::size_t>(kFileColumns[f])] = s;
    });
  }
  return fields;
}

// Reads the file into the list as it arrives, so that the file's bytes are
// never held beside the whole list; a file that fails half way leaves the
// list as it was.
class AddressFileReader {
 public:
  static IoStatus Read(const std::filesystem::path& path, AddressList& list, const TextCodec& codec,
                       FileOps& files, FileStamp* stamp, std::uint64_t max_bytes,
                       std::vector<EntryHash>* line_keys) {
    const auto size = files.FileSize(path);
    if (size && *size > max_bytes) return TooLarge(path, *size);
    const std::size_t before = static_cast<std::size_t>(list.Count());
    StampHasher hasher;
    std::vector<EntryHash> keys;
    ListLineSink sink(list, line_keys != nullptr ? &keys : nullptr);
    LineDecoder decoder(sink, codec);
    bool filling = false;
    bool reserved = false;
    std::uint64_t taken = 0;
    // Thrown out of the read when the file grew past the limit after its
    // size was looked at (or the layer could not tell its size).
    struct PastTheLimit {};
    IoStatus read;
    try {
      read = files.ReadPieces(path, [&](std::string_view piece) {
        taken += piece.size();
        if (taken > max_bytes) throw PastTheLimit{};
        if (!filling) {
          list.BeginBulk();
          filling = true;
          // A unit takes at most two bytes of the file: its rows' texts
          // take half its size at least, blocks from large pages at once
          // when they fill one of their regions.
          if (size) ReserveRest(list, 0, 0, *size);
        }
        hasher.Add(piece);
        decoder.Feed(piece);
        if (!reserved) {
          reserved = true;
          if (size && *size > taken) ReserveRest(list, static_cast<std::size_t>(list.Count()) - before, taken, *size);
        }
      });
      if (read) decoder.Finish();
    } catch (const PastTheLimit&) {
      read = TooLarge(path, taken);
    } catch (...) {
      if (filling) list.EndBulk();
      throw;
    }
    if (!read) {
      if (filling) {
        list.TruncateTo(before);
        list.EndBulk();
      }
      if (read.error().kind != IoError::Kind::NotFound) return read;
      if (auto c = files.CreateIfMissing(path); !c) return c;
    } else if (filling) {
      list.EndBulk();
    }
    if (stamp != nullptr) *stamp = hasher.Finish();
    if (line_keys != nullptr) *line_keys = std::move(keys);
    return IoStatus::Ok();
  }

 private:
  // Room for the rows of the file after its first `taken` bytes. The rows
  // of the first piece tell how many the whole file holds: the list makes
  // room for them all at once (a little more, so that a file of even lines
  // needs no growth at its end). Before any row (no `rows` yet), only the
  // least room their texts take. Only an estimate, so a list without room
  // for it just grows as it goes.
  static void ReserveRest(AddressList& list, std::size_t rows, std::uint64_t taken, std::uint64_t size) {
    const std::uint64_t rest = size - taken;
    std::size_t more = 0;
    if (taken > 0) {
      if (rows == 0) return;
      more = static_cast<std::size_t>(static_cast<double>(rows) * static_cast<double>(rest) /
                                          static_cast<double>(taken) * 1.03 +
                                      1);
    }
    try {
      list.ReserveBulk(more, static_cast<std::size_t>(rest / 2));
    } catch (const std::bad_alloc&) {
    }
  }

  static IoStatus TooLarge(const std::filesystem::path& path, std::uint64_t size) {
    IoError error;
    error.kind = IoError::Kind::TooLarge;
    error.path = path;
    error.size = size;
    return error;
  }
};

std::filesystem::path AddressFilePath(const std::filesystem::path& directory) {
  return directory / std::filesystem::path(std::u16string(kAddressFileName));
}

FileStamp StampOf(std::string_view bytes) {
  StampHasher hasher;
  hasher.Add(bytes);
  return hasher.Finish();
}

IoStatus ReadFileStamp(const std::filesystem::path& path, FileOps& files, FileStamp& stamp) {
  StampHasher hasher;
  if (auto s = files.ReadPieces(path, [&](std::string_view piece) { hasher.Add(piece); }); !s) return s;
  stamp = hasher.Finish();
  return IoStatus::Ok();
}

std::string EncodeAddressFile(const AddressList& list, const TextCodec& codec) {
  std::string out;
  const std::int32_t count = list.Count();
  for (std::int32_t i = 1; i <= count; ++i) AppendLine(list.Item(i).Texts(), codec, out);
  return out;
}

void DecodeAddressFile(std::string_view bytes, AddressList& list, const TextCodec& codec) {
  list.BeginBulk();
  try {
    ListLineSink sink(list);
    LineDecoder decoder(sink, codec);
    decoder.Feed(bytes);
    decoder.Finish();
  } catch (...) {
    list.EndBulk();
    throw;
  }
  list.EndBulk();
}

IoStatus ReadAddressFile(const std::filesystem::path& path, AddressList& list, const TextCodec& codec,
                         FileOps& files, FileStamp* stamp, std::uint64_t max_bytes,
                         std::vector<EntryHash>* line_keys) {
  RemoveStaleTemporaries(path, files);
  return AddressFileReader::Read(path, list, codec, files, stamp, max_bytes, line_keys);
}

namespace {

// Writes the entries that `next` hands over (false after the last) as the
// file's lines. The lines are encoded straight into one buffer of a few
// hundred kilobytes, which is written whenever it holds a piece and then
// reused: the file's bytes are never held whole, and the buffer stays in
// the processor's cache. The stamp is taken of each piece as it goes.
template <class Next>
IoStatus WriteEntries(const std::filesystem::path& path, Next next, const TextCodec& codec, FileOps& files,
                      FileStamp* written, const SaveGate* gate = nullptr, bool* replaced = nullptr) {
  constexpr std::size_t kPiece = 256 * 1024;
  // Beyond the piece, room for the line that fills it: a line of up to
  // some 32,000 units is put straight into the buffer.
  constexpr std::size_t kBufferBytes = kPiece + 64 * 1024;
  StampHasher hasher;
  bool stopped = false;
  std::function<bool()> replace_if;
  if (gate != nullptr && gate->replace) replace_if = [&] { return !stopped && gate->replace(); };
  const IoStatus saved = SaveFileSafely(
      path,
      [&](const PieceWriter& write) {
        const std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
        std::size_t size = 0;
        const auto put = [&](std::string_view bytes) {
          if (written != nullptr) hasher.Add(bytes);
          return write(bytes);
        };
        std::string line;  // a line that the plain way does not make
        const TextCodec::CodeTables* const tables = codec.Tables();
        const std::uint16_t* const codes = tables != nullptr ? tables->codes : nullptr;
        AddressTexts texts;
        while (next(texts)) {
          const std::size_t plain =
              codes != nullptr ? PutPlainLine(texts, codes, buffer.get() + size, kBufferBytes - size) : 0;
          if (plain != 0) {
            size += plain;
          } else {
            line.clear();
            AppendLine(texts, codec, line);
            if (line.size() <= kBufferBytes - size) {
              std::memcpy(buffer.get() + size, line.data(), line.size());
              size += line.size();
            } else {
              // Longer than the buffer's room: what it holds goes first,
              // then the line as it is.
              if (size != 0) {
                if (auto s = put(std::string_view(buffer.get(), size)); !s) return s;
                size = 0;
              }
              if (auto s = put(line); !s) return s;
            }
          }
          if (size >= kPiece) {
            if (gate != nullptr && gate->go_on && !gate->go_on()) {
              stopped = true;
              return IoStatus::Ok();
            }
            if (auto s = put(std::string_view(buffer.get(), size)); !s) return s;
            size = 0;
          }
        }
        return put(std::string_view(buffer.get(), size));
      },
      files, replace_if, replaced);
  if (saved && written != nullptr) *written = hasher.Finish();
  return saved;
}

// The list's rows in its order, one by one, as the writer asks for them.
auto RowsOf(const AddressList& list) {
  return [&list, count = list.Count(), i = std::int32_t{0}](AddressTexts& texts) mutable {
    if (i == count) return false;
    texts = list.Item(++i).Texts();
    return true;
  };
}

}  // namespace

IoStatus WriteAddressFile(const std::filesystem::path& path, const AddressList& list, const TextCodec& codec,
                          FileOps& files, FileStamp* written) {
  return WriteEntries(path, RowsOf(list), codec, files, written);
}

IoStatus WriteAddressFileIf(const std::filesystem::path& path, const AddressList& list, const TextCodec& codec,
                            FileOps& files, const SaveGate& gate, bool& replaced) {
  return WriteEntries(path, RowsOf(list), codec, files, nullptr, &gate, &replaced);
}

IoStatus WriteAddressEntries(const std::filesystem::path& path, const std::function<bool(AddressTexts&)>& next,
                             const TextCodec& codec, FileOps& files, FileStamp* written) {
  return WriteEntries(path, next, codec, files, written);
}

IoStatus WriteAddressEntriesIf(const std::filesystem::path& path, const std::function<bool(AddressTexts&)>& next,
                               const TextCodec& codec, FileOps& files, const SaveGate& gate, bool& replaced) {
  return WriteEntries(path, next, codec, files, nullptr, &gate, &replaced);
}

void DecodeAddressEntries(std::string_view bytes, const TextCodec& codec, const EntryFieldsSink& each) {
  EntryLineSink sink(each, codec);
  LineDecoder decoder(sink, codec);
  decoder.Feed(bytes);
  decoder.Finish();
}

namespace {

// The file read in pieces through `sink`, line by line, with its stamp and
// whether it ends with a line end: what both readers of another copy's
// file need, one way for the entries and one for the lines' bytes.
template <typename Sink>
IoStatus ReadLinesInto(const std::filesystem::path& path, Sink& sink, const TextCodec& codec, FileOps& files,
                       EntriesRead* facts) {
  StampHasher hasher;
  LineDecoder decoder(sink, codec);
  char last = '\n';
  IoStatus read = files.ReadPieces(path, [&](std::string_view piece) {
    hasher.Add(piece);
    if (!piece.empty()) last = piece.back();
    decoder.Feed(piece);
  });
  if (!read) return read;
  decoder.Finish();
  if (facts != nullptr) {
    facts->stamp = hasher.Finish();
    facts->ends_with_line_end = last == '\n' || last == '\r';
  }
  return IoStatus::Ok();
}

}  // namespace

IoStatus ReadAddressEntries(const std::filesystem::path& path, const TextCodec& codec, FileOps& files,
                            const EntryFieldsSink& each, EntriesRead* facts) {
  EntryLineSink sink(each, codec);
  return ReadLinesInto(path, sink, codec, files, facts);
}

IoStatus ReadAddressLines(const std::filesystem::path& path, const TextCodec& codec, FileOps& files,
                          const std::function<void(std::string_view)>& each, EntriesRead* facts) {
  RawLineSink sink(each);
  return ReadLinesInto(path, sink, codec, files, facts);
}

}  // namespace ostrel
