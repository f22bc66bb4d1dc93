#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/io_status.hpp"
#include "core/ports/text_codec.hpp"
#include "core/safe_file.hpp"

namespace ostrel {

// The pieces that one export format supplies to the export walk.
class BookmarkFormat {
 public:
  virtual ~BookmarkFormat() = default;

  // The save dialog's filter, "description|pattern".
  virtual std::u16string_view Filter() const = 0;
  // The text of the completion message box.
  virtual std::u16string_view CompletionText() const = 0;

  virtual void AppendHeader(std::u16string& out) const = 0;
  virtual void AppendFolderStart(std::u16string_view category, std::u16string& out) const = 0;
  virtual void AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const = 0;
  virtual void AppendFolderEnd(std::u16string& out) const = 0;
  virtual void AppendTrailer(std::u16string& out) const = 0;

  // The file's bytes for the finished output text, the final CR LF included.
  // May throw (the export then ends silently).
  virtual std::string Encode(const std::u16string& text) const = 0;

  // The file's bytes for rows in order of category, Encode(WalkList(rows)),
  // handed to `write` in pieces in order; returns the first failure of
  // `write` (after which nothing more is written) or Ok. A format may make
  // them in one pass as the rows are walked instead, a piece of a few
  // hundred kilobytes at a time, so that the file is never held whole. No
  // rows give the format's empty file: the header and the trailer.
  virtual IoStatus WriteRows(const RowSequence& rows, const PieceWriter& write) const;

  // The same for a list sorted by category, in its own order.
  IoStatus WriteList(const AddressList& list, const PieceWriter& write) const {
    return WriteRows(list.Rows(), write);
  }
  // The same bytes in one string.
  std::string RowsBytes(const RowSequence& rows) const;
  std::string ListBytes(const AddressList& list) const { return RowsBytes(list.Rows()); }
};

// Appends the pieces to `out` with one growth of `out`, for the formats'
// usual entry, whose length is known before it is written.
inline void AppendPieces(std::u16string& out, std::initializer_list<std::u16string_view> pieces) {
  const std::size_t at = out.size();
  std::size_t size = at;
  for (const std::u16string_view piece : pieces) size += piece.size();
  out.resize(size);
  char16_t* p = out.data() + at;
  for (const std::u16string_view piece : pieces) p = std::copy(piece.begin(), piece.end(), p);
}

// The output text of rows in order of category: header, one folder per run
// of identical categories with its entries, the trailer. No rows give the
// header and the trailer alone.
std::u16string WalkList(const RowSequence& rows, const BookmarkFormat& format);
// The same for a list sorted by category, in its own order.
inline std::u16string WalkList(const AddressList& list, const BookmarkFormat& format) {
  return WalkList(list.Rows(), format);
}

// The whole export in memory: the format's bytes of the list's rows in
// order of category, as the list would stand sorted by category (rows of
// one category in their order in the list), walked without moving a row:
// the list's order and sort key stay as they were. An empty list is left
// sorted by category, as the classic export left it. A failure passes to
// the caller as an exception, the list as it was.
std::string ExportBytes(AddressList& list, const BookmarkFormat& format);

// The whole export saved as `target` (SaveFileSafely: a temporary file,
// flushed and renamed over it, so that a failure leaves the old file
// whole), its pieces written as the rows are walked in order of category,
// as ExportBytes walks them: the list's order and sort key stay as they
// were, also when an exception out of the format passes to the caller; an
// empty list (the format's empty file) is left sorted by category.
IoStatus ExportToFile(AddressList& list, const BookmarkFormat& format, const std::filesystem::path& target,
                      FileOps& files);

}  // namespace ostrel
