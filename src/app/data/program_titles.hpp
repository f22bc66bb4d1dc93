#pragma once

#include <string_view>

namespace ostrel {

// The application titles: shown by the message boxes and the prompt that
// bring no title of their own. The main program's settings are kept under
// its title too.
inline constexpr std::u16string_view kOstrelTitle = u"Tamsarin";
inline constexpr std::u16string_view kUnRegTitle = u"OstrelUnReg";

}  // namespace ostrel
