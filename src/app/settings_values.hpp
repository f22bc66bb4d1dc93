#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The text forms of the Window settings. Both directions work in the C
// locale whatever the user's locale is, so a file or registry value moves
// between machines unchanged.

// The shortest decimal text that reads back as the same number: whole
// numbers without a decimal point, a leading minus for negative numbers,
// never an exponent.
std::u16string FormatTwips(float value);

// A finite number in decimal text (blanks around it and a leading + are
// allowed; an exponent is accepted too), or nullopt when the text is no such
// number or does not fit a float. The caller then uses the key's default.
std::optional<float> ParseTwips(std::u16string_view text);

// "True" or "False", as the Unload handler writes them.
std::u16string_view FormatTruth(bool value);
// "True" or "False" without regard to case, blanks around allowed; anything
// else is nullopt.
std::optional<bool> ParseTruth(std::u16string_view text);

}  // namespace ostrel
