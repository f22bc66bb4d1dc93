#pragma once

#include "export/bookmark_format.hpp"

namespace ostrel {

// The Opera hotlist file, in UTF-8. A line break inside a field is written
// as one blank, so a field can never break the block structure.
class OperaFormat final : public BookmarkFormat {
 public:
  std::u16string_view Filter() const override;
  std::u16string_view CompletionText() const override;
  void AppendHeader(std::u16string& out) const override;
  void AppendFolderStart(std::u16string_view category, std::u16string& out) const override;
  void AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const override;
  void AppendFolderEnd(std::u16string& out) const override;
  void AppendTrailer(std::u16string& out) const override;
  std::string Encode(const std::u16string& text) const override;
  IoStatus WriteRows(const RowSequence& rows, const PieceWriter& write) const override;
};

}  // namespace ostrel
