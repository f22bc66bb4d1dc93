#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/decimal_text.hpp"
#include "app/main_window_texts.hpp"

namespace ostrel {

// The texts of the import and of dropped files, defined once. Each message
// is built by the function beside its pieces.

// The question before an import: the count of entries it would add, then,
// when some are left out, how many.
inline constexpr std::u16string_view kImportQuestionTail = u"件のブックマークを追加しますか？";
inline constexpr std::u16string_view kImportSkippedHead = u"(";
inline constexpr std::u16string_view kImportSkippedTail = u"件はスキップします)";
// An import that finds nothing new to add.
inline constexpr std::u16string_view kImportNothingToAdd = u"追加できるブックマークがありません。";
inline constexpr std::u16string_view kImportSkippedDoneTail = u"件はスキップしました)";

// A dropped file that cannot be imported, and why.
inline constexpr std::u16string_view kImportUnreadable = u"ブックマークファイルとして読み込めませんでした。";
inline constexpr std::u16string_view kImportNeitherFormat =
    u"Netscape形式のブックマークファイルでも、Operaのホットリストでもありません。";
inline constexpr std::u16string_view kImportCharsetHead = u"文字コード「";
inline constexpr std::u16string_view kImportCharsetTail = u"」には対応していません。";
inline constexpr std::u16string_view kDroppedFileTooLarge = u"ファイルが大きすぎます。";
// A dropped internet shortcut without a usable URL.
inline constexpr std::u16string_view kShortcutUnreadable =
    u"インターネットショートカットとして読み込めませんでした。";

inline std::u16string ImportQuestionText(std::size_t adding, std::size_t skipped) {
  std::u16string text = DecimalText(adding) + std::u16string(kImportQuestionTail);
  if (skipped > 0) {
    text.append(u"\r\n").append(kImportSkippedHead).append(DecimalText(skipped)).append(kImportSkippedTail);
  }
  return text;
}

inline std::u16string ImportNothingToAddText(std::u16string_view file, std::size_t skipped) {
  std::u16string skipped_line;
  if (skipped > 0)
    skipped_line.append(kImportSkippedHead).append(DecimalText(skipped)).append(kImportSkippedDoneTail);
  return JoinLines({kImportNothingToAdd, file, skipped_line});
}

inline std::u16string ImportCharsetText(std::u16string_view charset) {
  return std::u16string(kImportCharsetHead).append(charset).append(kImportCharsetTail);
}

inline std::u16string DroppedFileFailedText(std::u16string_view what, std::u16string_view file,
                                            std::u16string_view cause) {
  return JoinLines({what, file, cause});
}

}  // namespace ostrel
