// The Linux codec against glibc's iconv "CP932" itself, for every byte, every
// two-byte sequence and every code unit. The reference below converts one
// character at a time through iconv and applies the codec's rules for what
// iconv refuses: a byte that starts no character is kept as U+DC00 + byte,
// and a unit is encoded only if its bytes read back as that unit.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ports/text_codec.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The whole of `in` converted, or false if it is not complete and valid.
  bool Convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) || src_left != 0)
      return false;
    if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
    out.assign(buffer, sizeof buffer - dst_left);
    return true;
  }

 private:
  iconv_t cd_;
};

// The unit iconv reads from these bytes, if they are one BMP character.
bool IconvUnit(Iconv& to_utf16, std::string_view bytes, char16_t& unit) {
  std::string out;
  if (!to_utf16.Convert(bytes, out) || out.size() != 2) return false;
  unit =
      static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
  return true;
}

struct Reference {
  Iconv to_utf16{"UTF-16LE", "CP932"};
  Iconv from_utf16{"CP932", "UTF-16LE"};

  std::u16string Decode(std::string_view bytes) {
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
      char16_t c = 0;
      if (IconvUnit(to_utf16, bytes.substr(i, 1), c)) {
        i += 1;
      } else if (i + 1 < bytes.size() && IconvUnit(to_utf16, bytes.substr(i, 2), c)) {
        i += 2;
      } else {
        c = static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
        i += 1;
      }
      out += c;
    }
    return out;
  }

  // The bytes up to the first unit the code page cannot hold, and how many
  // units that is.
  std::size_t Encode(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c >= 0xDC80 && c <= 0xDCFF) {
        out += static_cast<char>(c - 0xDC00);
        continue;
      }
      const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      std::string bytes;
      if (!from_utf16.Convert(std::string_view(in, 2), bytes) || Decode(bytes) != std::u16string(1, c))
        return i;
      out += bytes;
    }
    return text.size();
  }
};

Reference& Ref() {
  static Reference reference;
  return reference;
}

std::string Hex(std::string_view bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Runs of ASCII before and after a sequence take the codec's fast paths
// into and out of it; 'p' can also be a trail byte.
const std::string kAsciiBefore(19, 'p');
const std::string kAsciiAfter = "pqrstuvwxyz0123456789";

// Checks one byte sequence both ways: decoded as iconv reads it, and its
// text encoded as iconv writes it.
void ExpectBytesAsIconv(const std::string& bytes) {
  const TextCodec& codec = SystemCodec();
  const std::u16string text = codec.Decode(bytes);
  ASSERT_EQ(text, Ref().Decode(bytes)) << Hex(bytes);
  std::string ours;
  std::string theirs;
  ASSERT_EQ(codec.Encode(text, ours), Ref().Encode(text, theirs)) << Hex(bytes);
  ASSERT_EQ(Hex(ours), Hex(theirs)) << Hex(bytes);
}

TEST(Cp932IconvTest, EveryByteAndEveryTwoByteSequenceAsIconv) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ExpectBytesAsIconv(one);
    ExpectBytesAsIconv(kAsciiBefore + one + kAsciiAfter);
  }
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
      ExpectBytesAsIconv(two);
      ExpectBytesAsIconv(kAsciiBefore + two + kAsciiAfter);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(Cp932IconvTest, EveryCodeUnitEncodesAsIconvOrStopsWhereItCannot) {
  const TextCodec& codec = SystemCodec();
  const std::u16string before(u"pqrstuvwxyzab");
  const std::u16string after(u"abcdefghijk");
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    for (const std::u16string& text :
         {std::u16string(1, static_cast<char16_t>(c)), before + static_cast<char16_t>(c) + after}) {
      std::string ours = "pre";
      std::string theirs = "pre";
      ASSERT_EQ(codec.Encode(text, ours), Ref().Encode(text, theirs)) << std::hex << c;
      ASSERT_EQ(Hex(ours), Hex(theirs)) << std::hex << c;
    }
  }
  // A surrogate pair is one character, which the code page cannot hold.
  std::string out;
  EXPECT_EQ(codec.Encode(u"ab\U0001F600", out), 2u);
  EXPECT_EQ(out, "ab");
}

// The table a writer encodes by itself holds, for every unit, what Encode
// writes for it, and stops where Encode stops; units below 0x80 are their
// own byte.
TEST(Cp932IconvTest, TheCodesTableIsTheBytesEncodeWrites) {
  const TextCodec& codec = SystemCodec();
  ASSERT_NE(codec.Tables(), nullptr);
  const std::uint16_t* codes = codec.Tables()->codes;
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    std::string bytes;
    const std::size_t held = codec.Encode(std::u16string_view(&unit, 1), bytes);
    std::string from_table;
    const std::uint16_t code = codes[c];
    if (code >= 0x8100) {
      from_table = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    } else if (code >= 0x100) {
      from_table = std::string(1, static_cast<char>(code & 0xFF));
    }
    ASSERT_EQ(held, code == 0 ? 0u : 1u) << std::hex << c;
    ASSERT_EQ(Hex(bytes), Hex(from_table)) << std::hex << c;
    ASSERT_TRUE(code == 0 || code < 0x200 || code >= 0x8100) << std::hex << c;
    if (c < 0x80) {
      ASSERT_EQ(code, 0x100 + c);
    }
  }
}

// The tables the data file's reader decodes by are what Decode and
// DecodeExact do, as their contract says: for every byte and every
// two-byte sequence, alone and between ASCII bytes.
TEST(Cp932IconvTest, TheTablesDecodeAsDecodeAndDecodeExact) {
  const TextCodec& codec = SystemCodec();
  ASSERT_NE(codec.Tables(), nullptr);
  const TextCodec::CodeTables& t = *codec.Tables();
  // The contract's rule, character by character.
  const auto by_tables = [&](const std::string& bytes, bool& exact) {
    std::u16string out;
    exact = true;
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const unsigned t2 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (i + 1 < bytes.size() && t.pairs[(b << 8) | t2] != 0) {
        const char16_t c = t.pairs[(b << 8) | t2];
        if (t.other_code[b] && t.codes[c] != ((b << 8) | t2)) exact = false;
        out += c;
        i += 2;
      } else {
        if (t.other_code[b] && t.codes[t.single[b]] != (0x100u | b)) exact = false;
        out += t.single[b];
        i += 1;
      }
    }
    return out;
  };
  const auto check = [&](const std::string& bytes) {
    bool exact = true;
    const std::u16string ours = by_tables(bytes, exact);
    std::u16string decoded;
    const bool expected_exact = codec.DecodeExact(bytes, decoded);
    ASSERT_EQ(ours, decoded) << Hex(bytes);
    ASSERT_EQ(exact, expected_exact) << Hex(bytes);
  };
  for (int b = 0; b < 256; ++b) {
    check(std::string(1, static_cast<char>(b)));
    if (b < 0x80) {
      for (int trail = 0; trail < 256; ++trail) ASSERT_EQ(t.pairs[(b << 8) | trail], 0) << b;
    }
  }
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      check(pair);
      check("ab" + pair + "c");
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// A long text is converted in pieces: characters cut by a piece's edge, at
// every offset around the edges, and a long mixed text.
TEST(Cp932IconvTest, LongTextsAsIconvAcrossEveryPieceEdge) {
  const std::vector<std::string> tails = {"\x82\xA0", "\x82\xA0\x82\xA2", "\x81",
                                          "\xB1\x82", "\x80\x40",         "\x88\x9F"};
  for (std::size_t ascii = 2030; ascii < 2070; ++ascii) {
    for (const std::string& tail : tails) {
      ExpectBytesAsIconv(std::string(ascii, 'a') + tail + "xyz" + tail);
      ExpectBytesAsIconv(std::string(ascii % 2 + 1, 'a') + [&] {
        std::string japanese;  // two-byte characters and lone bytes, cut anywhere
        while (japanese.size() < ascii) japanese += "\x83\x65\x83\x58\xB1";
        return japanese;
      }() + tail);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  std::string mixed;
  std::uint32_t seed = 12345;
  while (mixed.size() < 100'000) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = seed >> 8;
    switch (r % 4) {
      case 0:
        mixed += std::string(r % 40, static_cast<char>('a' + r % 26));
        break;
      case 1:
        mixed += "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語
        break;
      default:
        mixed += static_cast<char>(r >> 4);  // any byte at all
        break;
    }
  }
  ExpectBytesAsIconv(mixed);
}

// DecodeExact tells whether Encode gives the bytes back, as the port's plain
// way (decode, encode, compare) does: for every byte and every two-byte
// sequence, between ASCII and alone, and for both codes of a character
// that has two.
TEST(Cp932IconvTest, DecodeExactTellsTheBytesEncodeGivesBack) {
  const TextCodec& codec = SystemCodec();
  int other_codes = 0;
  const auto check = [&](const std::string& bytes) {
    std::u16string fast;
    std::u16string plain;
    const bool exact = codec.DecodeExact(bytes, fast);
    EXPECT_EQ(exact, codec.TextCodec::DecodeExact(bytes, plain)) << Hex(bytes);
    EXPECT_EQ(fast, plain) << Hex(bytes);
    if (!exact) ++other_codes;
  };
  for (int b = 0; b < 256; ++b) check(std::string(1, static_cast<char>(b)));
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      check(pair);
      check(kAsciiBefore + pair + kAsciiAfter);
    }
  }
  // "\x87\x90" and "\x81\xE0" are both U+2252; Encode writes the second.
  std::u16string out;
  EXPECT_FALSE(codec.DecodeExact("a\x87\x90", out));
  EXPECT_EQ(out, u"a\u2252");
  out.clear();
  EXPECT_TRUE(codec.DecodeExact("a\x81\xE0", out));
  EXPECT_GT(other_codes, 300);
}

// DecodeInto writes what Decode appends and iconv reads (and tells
// exactness as DecodeExact), never more units than bytes, for every byte and every
// two-byte sequence alone and between ASCII, and for long mixed texts.
TEST(Cp932IconvTest, DecodeIntoWritesWhatDecodeAppends) {
  const TextCodec& codec = SystemCodec();
  std::u16string room;
  const auto check = [&](const std::string& bytes) {
    room.assign(bytes.size() + 8, u'\xFFFF');
    bool exact = true;
    const std::size_t units = codec.DecodeInto(bytes, room.data(), &exact);
    std::u16string decoded;
    const bool expected_exact = codec.DecodeExact(bytes, decoded);
    ASSERT_EQ(room.substr(0, units), decoded) << Hex(bytes);
    ASSERT_EQ(decoded, Ref().Decode(bytes)) << Hex(bytes);
    ASSERT_EQ(exact, expected_exact) << Hex(bytes);
    ASSERT_LE(units, bytes.size()) << Hex(bytes);
    ASSERT_EQ(room.substr(bytes.size()), std::u16string(8, u'\xFFFF')) << "wrote past the room: " << Hex(bytes);
    // Without `exact`, the same units; a false `exact` stays false.
    EXPECT_EQ(codec.DecodeInto(bytes, room.data(), nullptr), units);
    EXPECT_EQ(room.substr(0, units), decoded);
    bool already_not = false;
    codec.DecodeInto(bytes, room.data(), &already_not);
    EXPECT_FALSE(already_not);
  };
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    check(one);
    for (std::size_t ascii = 1; ascii < 16; ++ascii) check(std::string(ascii, 'a') + one);
  }
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      check(pair);
      check(kAsciiBefore + pair + kAsciiAfter);
      // Texts of four to fifteen bytes, the sequence inside or at the end.
      check(std::string(5, 'a') + pair + "bcd");
      check(std::string(6, 'a') + pair);
      check(std::string(13, 'a') + pair);
      check(std::string(3, 'a') + pair);  // four to seven bytes
      check("a" + pair + "bc");
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  std::string mixed;
  for (int i = 0; i < 3000; ++i) mixed += i % 7 == 0 ? "\x93\xFA" : std::string(1, static_cast<char>(i * 37));
  check(mixed);
}

// The reader cuts lines and fields at the bytes below 0x40 before decoding:
// after any byte, such a byte is itself and ends what came before.
TEST(Cp932IconvTest, BytesBelow0x40AreAlwaysThemselves) {
  const TextCodec& codec = SystemCodec();
  for (int b = 0; b < 0x40; ++b) {
    const std::string low(1, static_cast<char>(b));
    ASSERT_EQ(codec.Decode(low), std::u16string(1, static_cast<char16_t>(b)));
    for (int before = 0; before < 256; ++before) {
      const std::string first(1, static_cast<char>(before));
      EXPECT_EQ(codec.Decode(first + low), codec.Decode(first) + codec.Decode(low)) << Hex(first + low);
    }
  }
}

}  // namespace
}  // namespace ostrel
