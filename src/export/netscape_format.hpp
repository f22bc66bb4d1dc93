#pragma once

#include "export/bookmark_format.hpp"

namespace ostrel {

// The Netscape bookmark file, written in the codec's code page with a META
// line that declares it. &, <, > and " in a field are written as entities,
// CR, LF and TAB as one blank (line-based importers would split the entry
// otherwise), a character the code page cannot hold as a numeric reference
// &#N;, and a lone surrogate (a byte kept from an invalid sequence in the
// data file among them) as U+FFFD, which Shift_JIS writes as &#65533;.
class NetscapeFormat final : public BookmarkFormat {
 public:
  explicit NetscapeFormat(const TextCodec& codec) : codec_(codec) {}

  std::u16string_view Filter() const override;
  std::u16string_view CompletionText() const override;
  void AppendHeader(std::u16string& out) const override;
  void AppendFolderStart(std::u16string_view category, std::u16string& out) const override;
  void AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const override;
  void AppendFolderEnd(std::u16string& out) const override;
  void AppendTrailer(std::u16string& out) const override;
  std::string Encode(const std::u16string& text) const override;
  IoStatus WriteRows(const RowSequence& rows, const PieceWriter& write) const override;

 private:
  void AppendEncoded(std::u16string_view text, std::string& out) const;

  const TextCodec& codec_;
};

}  // namespace ostrel
