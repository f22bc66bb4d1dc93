/*
 * Pins down the text form of two kinds of settings value: floats through FormatTwips and
 * ParseTwips, and booleans through FormatTruth and ParseTruth. Tables fix the exact texts, and a
 * random run checks that the two float functions undo each other bit for bit. The parsers are more
 * lenient than the formatters and answer nullopt for text they reject.
 */
#include "app/settings_values.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <string>

#include "support/call_log.hpp"

namespace ostrel {
namespace {

using testing::ToUtf8;

TEST(FormatTwipsTest, ShortestDecimalTextWithoutExponent) {
  // 0.1f gives 0.1 and not 0.100000001, as the short text already reads back as the same float.
  // Large values are written out digit by digit, and negative zero keeps its sign.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {100.0f, "100"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {-100.0f, "-100"},
      {-7000.0f, "-7000"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {1234.5f, "1234.5"},
      {1.0e-7f, "0.0000001"},
      {16777216.0f, "16777216"},
      {1.0e20f, "100000002004087734272"},
      {3.4028235e38f, "340282346638528859811704183484516925440"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(FormatTwips(c.value)), c.text) << c.value;
  }
}

TEST(FormatTwipsTest, EveryTextReadsBackAsTheSameFloat) {
  std::mt19937 random(20030101);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 20000) {
    // Random bits rather than random values spread the test over all exponents, from tiny to huge.
    const std::uint32_t b = bits(random);
    float value;
    std::memcpy(&value, &b, sizeof value);
    // Infinities and NaNs are skipped before the count, so 20000 finite floats are really checked.
    if (!std::isfinite(value)) continue;
    ++checked;
    const std::u16string text = FormatTwips(value);
    // ParseTwips accepts an exponent, so reading back alone would not notice one.
    ASSERT_EQ(text.find_first_of(u"eE"), std::u16string::npos) << ToUtf8(text);
    const std::optional<float> back = ParseTwips(text);
    ASSERT_TRUE(back) << ToUtf8(text);
    std::uint32_t back_bits;
    std::memcpy(&back_bits, &*back, sizeof back_bits);
    // Compares bits because -0 and 0 are equal as floats.
    ASSERT_EQ(back_bits, b) << ToUtf8(text);
  }
}

TEST(FormatTwipsTest, TheUsersLocaleDoesNotChangeTheText) {
  // Japanese and C locales write 12.5 the same; a comma locale would not, so
  // try one if the machine has it.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"}) {
    const char* set = std::setlocale(LC_ALL, name);
    if (set == nullptr) continue;
    EXPECT_EQ(ToUtf8(FormatTwips(1234.5f)), "1234.5") << name;
    EXPECT_EQ(ParseTwips(u"1234.5"), 1234.5f) << name;
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, so a failure still reaches this line.
    std::setlocale(LC_ALL, "C");
  }
  EXPECT_EQ(ToUtf8(FormatTwips(1234.5f)), "1234.5");
}

TEST(ParseTwipsTest, ReadsDecimalTextAndRejectsTheRest) {
  // One sign and blanks around the number are accepted. 1e39 lies above the largest float, about
  // 3.4e38, and gives nullopt instead of infinity.
  const struct {
    std::u16string_view text;
    std::optional<float> value;
  } cases[] = {
      {u"100", 100.0f},
      {u"-450", -450.0f},
      {u"12.5", 12.5f},
      {u"-0", -0.0f},
      {u"+5", 5.0f},
      {u" 7 ", 7.0f},
      {u"\t8", 8.0f},
      {u"1e3", 1000.0f},
      {u".5", 0.5f},
      {u"3.", 3.0f},
      {u"", std::nullopt},
      {u" ", std::nullopt},
      {u"abc", std::nullopt},
      {u"12abc", std::nullopt},
      {u"12,5", std::nullopt},
      {u"1e39", std::nullopt},
      {u"-1e39", std::nullopt},
      {u"NaN", std::nullopt},
      {u"inf", std::nullopt},
      {u"-infinity", std::nullopt},
      {u"0x10", std::nullopt},
      {u"+-5", std::nullopt},
      {u"++5", std::nullopt},
      {u"+", std::nullopt},
      {u"１２", std::nullopt},
      {u"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    const std::optional<float> got = ParseTwips(c.text);
    // Stops on a mismatch, so the expected value can be dereferenced below whenever got is set.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value));
    }
  }
}

TEST(TruthTest, TrueAndFalseWithoutRegardToCase) {
  EXPECT_EQ(FormatTruth(true), u"True");
  EXPECT_EQ(FormatTruth(false), u"False");
  const struct {
    std::u16string_view text;
    std::optional<bool> value;
  } cases[] = {
      {u"True", true},        {u"true", true},        {u"TRUE", true},          {u"tRuE", true},
      {u" True ", true},      {u"False", false},      {u"false", false},        {u"FALSE", false},
      {u"", std::nullopt},    {u"1", std::nullopt},   {u"-1", std::nullopt},    {u"0", std::nullopt},
      {u"yes", std::nullopt}, {u"Tru", std::nullopt}, {u"Truee", std::nullopt}, {u"ＴＲＵＥ", std::nullopt},
  };
  for (const auto& c : cases) {
    // Compares optionals, so rejected text such as 0 is told apart from False.
    EXPECT_EQ(ParseTruth(c.text), c.value) << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace ostrel
