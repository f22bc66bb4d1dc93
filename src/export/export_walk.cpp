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
std::size_t ExpectedLength(const AddressList& list, const BookmarkFormat& format) {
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
  const std::int32_t count = list.Count();
  if (count == 0) return fixed;
  const std::int32_t samples = std::min<std::int32_t>(count, 1024);
  std::size_t sampled = 0;
  for (std::int32_t s = 0; s < samples; ++s) {
    const AddressRow& row =
        list.Item(1 + static_cast<std::int32_t>(static_cast<std::int64_t>(s) * count / samples));
    sampled += row.Text().size() + row.SubItems(1).size();
  }
  const double per_row = static_cast<double>(entry) + static_cast<double>(sampled) / samples;
  const std::size_t folders = static_cast<std::size_t>(std::min(count, 1024));
  return fixed + folders * (folder + 16) + static_cast<std::size_t>(per_row * 1.1 * count);
}

}  // namespace

std::u16string WalkList(const AddressList& list, const BookmarkFormat& format) {
  std::u16string out;
  out.reserve(ExpectedLength(list, format));
  format.AppendHeader(out);
  WalkFolders(
      list, [&](std::u16string_view category) { format.AppendFolderStart(category, out); },
      [&](std::u16string_view name, std::u16string_view url) { format.AppendEntry(name, url, out); },
      [&] { format.AppendFolderEnd(out); });
  format.AppendTrailer(out);
  return out;
}

IoStatus BookmarkFormat::WriteList(const AddressList& list, const PieceWriter& write) const {
  return write(Encode(WalkList(list, *this)));
}

std::string BookmarkFormat::ListBytes(const AddressList& list) const {
  std::string bytes;
  (void)WriteList(list, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return IoStatus::Ok();
  });
  return bytes;
}

std::string ExportBytes(AddressList& list, const BookmarkFormat& format) {
  const std::int16_t remembered = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  std::string bytes = format.ListBytes(list);
  if (list.Count() != 0) list.SetSortKey(remembered);
  return bytes;
}

IoStatus ExportToFile(AddressList& list, const BookmarkFormat& format, const std::filesystem::path& target,
                      FileOps& files) {
  const std::int16_t remembered = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  IoStatus saved;
  try {
    saved = SaveFileSafely(
        target, [&](const PieceWriter& write) { return format.WriteList(list, write); }, files);
  } catch (...) {
    list.SetSortKey(remembered);
    throw;
  }
  if (list.Count() != 0) list.SetSortKey(remembered);
  return saved;
}

}  // namespace ostrel
