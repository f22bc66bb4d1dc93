#pragma once

#include <string_view>

namespace ostrel {

// Texts of the settings remover.
inline constexpr std::u16string_view kUnRegDone = u"レジストリの削除が完了しました。";
// Shown instead of kUnRegDone when a section could not be deleted; each
// failed section gets "セクション「name」を削除できませんでした。" and its cause.
inline constexpr std::u16string_view kUnRegSectionFailedHead = u"セクション「";
inline constexpr std::u16string_view kUnRegSectionFailedTail = u"」を削除できませんでした。";

}  // namespace ostrel
