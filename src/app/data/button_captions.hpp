#pragma once

#include <string_view>

namespace ostrel {

// The captions of the buttons of message boxes and the input prompt, as
// Windows shows them in Japanese ("&" marks the access key). The program
// speaks Japanese whatever the locale, so each frontend sets these where
// its toolkit would name the buttons in the user's language.
inline constexpr std::u16string_view kOkButton = u"OK";
inline constexpr std::u16string_view kCancelButton = u"キャンセル";
inline constexpr std::u16string_view kYesButton = u"はい(&Y)";
inline constexpr std::u16string_view kNoButton = u"いいえ(&N)";

}  // namespace ostrel
