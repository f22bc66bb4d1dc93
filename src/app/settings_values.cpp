/*
 * Converts window numbers and truth values to setting text and back. The parsers trim spaces and
 * tabs, then the whole rest must match, or they return nullopt. Numbers go through std::to_chars
 * and std::from_chars, which ignore the locale but work on char, hence the narrowing and widening.
 */
#include "app/settings_values.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace ostrel {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII text only; anything else cannot be one of the forms read here.
std::optional<std::string> Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Folding A to Z alone is enough, since the words it is given are plain ASCII.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t a = text[i], b = word[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::u16string FormatTwips(float value) {
  // The longest fixed form of a float (the smallest subnormal) needs about
  // 50 characters; the largest whole float 40.
  char buffer[128];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc{}) return u"0";
  // to_chars writes no terminator, so `end` bounds the text; its characters are ASCII and widen
  // unchanged.
  return std::u16string(buffer, end);
}

std::optional<float> ParseTwips(std::u16string_view text) {
  const std::optional<std::string> narrow = Narrow(TrimBlanks(text));
  if (!narrow || narrow->empty()) return std::nullopt;
  std::string_view digits = *narrow;
  // from_chars accepts a leading minus but no plus, so one plus is dropped; the sign check then
  // keeps "+-5" from reading as -5.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // Text left over fails: "12px" stops after 12. A number beyond a float's range, such as 1e39,
  // sets ec.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  // "inf" and "nan" parse, but no window can be placed there.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::u16string_view FormatTruth(bool value) { return value ? u"True" : u"False"; }

std::optional<bool> ParseTruth(std::u16string_view text) {
  text = TrimBlanks(text);
  if (EqualsIgnoringCase(text, u"True")) return true;
  if (EqualsIgnoringCase(text, u"False")) return false;
  return std::nullopt;
}

}  // namespace ostrel
