#pragma once

#include <string_view>

namespace ostrel {

// Texts of the entry commands.
inline constexpr std::u16string_view kAddCaption = u"アドレス追加";
inline constexpr std::u16string_view kEditCaption = u"アドレス編集";
// The delete question: the first piece ends in a full-width colon, the last
// begins with an ideographic space; the entry's name stands between them.
inline constexpr std::u16string_view kDeleteQuestionHead = u"データ：";
inline constexpr std::u16string_view kDeleteQuestionTail = u"　を削除してよろしいですか？";

}  // namespace ostrel
