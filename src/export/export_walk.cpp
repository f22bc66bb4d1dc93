#include <algorithm>

#include "core/address_list.hpp"
#include "export/bookmark_format.hpp"
#include "export/folder_walk.hpp"

namespace ostrel {
namespace {

// About the length of the whole text, from the pieces' own lengths and the
// texts of up to 1,024 rows spread over the list, with a margin. Reserving
// the text whole saves copying it at every doubling and touching fresh
// memory each time; an estimate a little too large costs nothing (pages
// never written are never given memory), one too small lets the string grow
// once more near the end.
std::size_t ExpectedLength(const RowSequence& rows, const BookmarkFormat& format) {
  std::u16string probe;
  format.AppendHeader(probe);
  format.AppendTrailer(probe);
  const std::size_t fixed = probe.size();
  probe.clear();
  format.AppendEntry({}, {}, probe);
  const std::size_t entry = probe.size();
  probe.clear();
  format.AppendFolderStart({}, probe);
  format.AppendFolderEnd(probe);
  const std::size_t folder = probe.size();
  const std::int32_t count = rows.Count();
  if (count == 0) return fixed;
  const std::int32_t samples = std::min<std::int32_t>(count, 1024);
  std::size_t sampled = 0;
  for (std::int32_t s = 0; s < samples; ++s) {
    const AddressRow& row =
        rows.Row(static_cast<std::int32_t>(static_cast<std::int64_t>(s) * count / samples));
    sampled += row.Text().size() + row.SubItems(1).size();
  }
  const double per_row = static_cast<double>(entry) + static_cast<double>(sampled) / samples;
  const std::size_t folders = static_cast<std::size_t>(std::min(count, 1024));
  return fixed + folders * (folder + 16) + static_cast<std::size_t>(per_row * 1.1 * count);
}

}  // namespace

std::u16string WalkList(const RowSequence& rows, const BookmarkFormat& format) {
  std::u16string out;
  out.reserve(ExpectedLength(rows, format));
  format.AppendHeader(out);
  WalkFolders(
      rows, [&](std::u16string_view category) { format.AppendFolderStart(category, out); },
      [&](std::u16string_view name, std::u16string_view url) { format.AppendEntry(name, url, out); },
      [&] { format.AppendFolderEnd(out); });
  format.AppendTrailer(out);
  return out;
}

IoStatus BookmarkFormat::WriteRows(const RowSequence& rows, const PieceWriter& write) const {
  return write(Encode(WalkList(rows, *this)));
}

std::string BookmarkFormat::RowsBytes(const RowSequence& rows) const {
  std::string bytes;
  (void)WriteRows(rows, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return IoStatus::Ok();
  });
  return bytes;
}

namespace {

// Runs the export of `write` over the list's rows in order of category.
// The rows are walked where they stand, in an order of their own
// (AddressList::RowsBy): nothing moves, so the views, the find's index and
// the positions stay as they are, and the ranks of the categories made for
// the walk are kept for a later sort by category. An empty list is left
// sorted by category, as the classic export, which sorted the list itself,
// left it; it has no row to move.
template <typename Write>
auto WithRowsByCategory(AddressList& list, const Write& write) {
  if (list.Count() == 0) {
    const std::int16_t remembered = list.SortKey();
    list.SetSortKey(static_cast<std::int16_t>(Column::Category));
    try {
      return write(list.Rows());
    } catch (...) {
      list.SetSortKey(remembered);
      throw;
    }
  }
  return write(list.RowsBy(Column::Category));
}

}  // namespace

std::string ExportBytes(AddressList& list, const BookmarkFormat& format) {
  return WithRowsByCategory(list, [&](const RowSequence& rows) { return format.RowsBytes(rows); });
}

IoStatus ExportToFile(AddressList& list, const BookmarkFormat& format, const std::filesystem::path& target,
                      FileOps& files) {
  return WithRowsByCategory(list, [&](const RowSequence& rows) {
    return SaveFileSafely(
        target, [&](const PieceWriter& write) { return format.WriteRows(rows, write); }, files);
  });
}

}  // namespace ostrel
