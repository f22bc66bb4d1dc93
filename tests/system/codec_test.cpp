#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ports/text_codec.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

std::string Hex(std::string_view bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(SystemCodecTest, EncodesTheCodePageByteForByte) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {u"abc,.\\~", "abc,.\\~"},
      {u"テスト", "\x83\x65\x83\x58\x83\x67"},
      {u"あ漢", "\x82\xA0\x8A\xBF"},
      {u"ｱ", "\xB1"},       // half-width katakana: one byte
      {u"①", "\x87\x40"},   // NEC special character
      {u"～", "\x81\x60"},  // FULLWIDTH TILDE as Windows maps 0x8160
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  const TextCodec& codec = SystemCodec();
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(codec.Encode(c.text, out), c.text.size());
    EXPECT_EQ(Hex(out), Hex(c.bytes));
    EXPECT_EQ(codec.Decode(c.bytes), c.text);
  }
  EXPECT_EQ(codec.CharsetName(), "Shift_JIS");
}

// Code page 932 has characters with two codes. Both read as the same
// character, which is written back with the code Windows' own conversion
// writes (docs/file-format.md says so): the texts survive, such a byte pair
// does not.
TEST(SystemCodecTest, ACharacterWithTwoCodesIsWrittenWithTheCodeWindowsWrites) {
  const struct {
    std::string read;
    char16_t character;
    std::string written;
  } cases[] = {
      {"\xEE\xEF", u'\u2170', "\xFA\x40"},  // NEC-selected IBM extension: the IBM code
      {"\xED\x40", u'\u7E8A', "\xFA\x5C"},
      {"\x87\x90", u'\u2252', "\x81\xE0"},  // NEC row 13 duplicate of JIS X 0208: the JIS code
      {"\xFA\x4A", u'\u2160', "\x87\x54"},  // IBM extension also in row 13: the row 13 code
      {"\xEE\xF9", u'\uFFE2', "\x81\xCA"},  // ¬ in either extension: the JIS code
      {"\xFA\x54", u'\uFFE2', "\x81\xCA"},
      {"\xFA\x40", u'\u2170', "\xFA\x40"},  // the code written is kept
  };
  const TextCodec& codec = SystemCodec();
  for (const auto& c : cases) {
    const std::u16string text = codec.Decode(c.read);
    EXPECT_EQ(text, std::u16string(1, c.character)) << Hex(c.read);
    std::string out;
    EXPECT_EQ(codec.Encode(text, out), 1u);
    EXPECT_EQ(Hex(out), Hex(c.written)) << Hex(c.read);
  }
}

TEST(SystemCodecTest, EncodeStopsBeforeACharacterTheCodePageCannotHold) {
  const TextCodec& codec = SystemCodec();
  struct Case {
    std::u16string text;
    std::size_t converted;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {u"ab\U0001F600c", 2, "ab"},                               // emoji
      {u"xä", 1, "x"},                                           // no best-fit 'a'
      {u"\u301Cz", 0, ""},                                       // WAVE DASH is not the code page's 0x8160
      {std::u16string(u"a") + char16_t(0xD800) + u"b", 1, "a"},  // lone high surrogate
      {std::u16string(u"a") + char16_t(0xDC41), 1, "a"},         // lone low surrogate outside the byte range
  };
  for (const auto& c : cases) {
    std::string out = "pre";
    EXPECT_EQ(codec.Encode(c.text, out), c.converted);
    EXPECT_EQ(out, "pre" + c.bytes);
  }
}

TEST(SystemCodecTest, InvalidBytesBecomeLoneCodeUnitsAndBack) {
  const TextCodec& codec = SystemCodec();
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"\x80", {char16_t(0xDC80)}},
      {"\xA0\xFD\xFF", {char16_t(0xDCA0), char16_t(0xDCFD), char16_t(0xDCFF)}},
      {"a\x81", {u'a', char16_t(0xDC81)}},         // a lead byte at the end
      {"\x81 x", {char16_t(0xDC81), u' ', u'x'}},  // a lead byte before a byte that cannot end it
      {"\x85\x40", {char16_t(0xDC85), u'@'}},      // an unassigned lead byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec.Decode(c.bytes), c.text) << Hex(c.bytes);
    std::string out;
    EXPECT_EQ(codec.Encode(c.text, out), c.text.size());
    EXPECT_EQ(Hex(out), Hex(c.bytes));
  }
}

}  // namespace
}  // namespace ostrel
