// The codec on the system's ANSI code page, on a Japanese system (code
// page 932): what Windows itself does with unrepresentable characters and
// invalid bytes, beyond the portable codec tests.
#include <gtest/gtest.h>

#include <string>

#include "core/ports/text_codec.hpp"
#include "gui/win32/win32_test_support.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

TEST(AnsiCodecTest, NamesTheCodePage) {
  OSTREL_REQUIRE_CP932();
  EXPECT_EQ(SystemCodec().CharsetName(), "Shift_JIS");
}

TEST(AnsiCodecTest, StopsAtCharactersWithoutAnExactByteForm) {
  OSTREL_REQUIRE_CP932();
  const TextCodec& codec = SystemCodec();
  struct Case {
    std::u16string text;
    std::size_t converted;
    std::string bytes;
  };
  const Case cases[] = {
      {u"名前\u00A5", 2, "\x96\xBC\x91\x4F"},  // YEN SIGN: Windows would best-fit it to 0x5C
      {u"a\u00E9", 1, "a"},                    // é: best-fit e
      {u"\uAC00", 0, ""},                      // Hangul
      {u"x\uF8F0", 1, "x"},                    // the stand-in for the undefined byte 0xA0
      {u"ok\u3000", 3, "ok\x81\x40"},          // IDEOGRAPHIC SPACE is held
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(codec.Encode(c.text, out), c.converted);
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(AnsiCodecTest, EverySingleByteRoundTrips) {
  OSTREL_REQUIRE_CP932();
  const TextCodec& codec = SystemCodec();
  for (int b = 0; b < 256; ++b) {
    const std::string bytes(1, static_cast<char>(b));
    const std::u16string text = codec.Decode(bytes);
    ASSERT_EQ(text.size(), 1u) << b;
    // A lead byte alone, or a byte the code page leaves undefined, is raw.
    const bool raw = text[0] >= 0xDC80 && text[0] <= 0xDCFF;
    if (raw) {
      EXPECT_EQ(text[0], 0xDC00 + b) << b;
    }
    std::string back;
    EXPECT_EQ(codec.Encode(text, back), 1u) << b;
    EXPECT_EQ(back, bytes) << b;
  }
}

TEST(AnsiCodecTest, InvalidBytesInsideALongTextKeepTheirPlaces) {
  OSTREL_REQUIRE_CP932();
  const TextCodec& codec = SystemCodec();
  // Valid text around a lead byte whose trail is a comma: the comma stays a
  // field separator, and the bytes come back as they were.
  const std::string bytes = "\x83\x65\x83\x58\x83,\x83\x67\xFF\r\n";
  const std::u16string text = codec.Decode(bytes);
  EXPECT_EQ(text, std::u16string(u"テス") + char16_t(0xDC83) + u",ト" + char16_t(0xDCFF) + u"\r\n");
  std::string back;
  EXPECT_EQ(codec.Encode(text, back), text.size());
  EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace ostrel
