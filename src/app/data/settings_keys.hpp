#pragma once

#include <string_view>

#include "app/data/program_titles.hpp"

namespace ostrel {

// Where both programs keep their settings. The main program writes these
// sections and the settings remover deletes them, so the names live here,
// once, beside the store itself.
inline constexpr std::u16string_view kSettingsApp = kOstrelTitle;

inline constexpr std::u16string_view kSectionWindow = u"Window";
inline constexpr std::u16string_view kKeyTop = u"Top";
inline constexpr std::u16string_view kKeyLeft = u"Left";
inline constexpr std::u16string_view kKeyWidth = u"Width";
inline constexpr std::u16string_view kKeyHeight = u"Height";
inline constexpr std::u16string_view kKeyAlwaysTop = u"AlwaysTop";

inline constexpr std::u16string_view kSectionBrowse = u"Browse";
inline constexpr std::u16string_view kKeyPath = u"Path";

}  // namespace ostrel
