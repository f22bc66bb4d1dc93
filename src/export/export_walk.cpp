#include "core/address_list.hpp"
#include "export/bookmark_format.hpp"

namespace ostrel {

std::u16string WalkList(const AddressList& list, const BookmarkFormat& format) {
  std::u16string out;
  format.AppendHeader(out);
  // One folder per run of rows whose categories are identical, code unit
  // by code unit.
  const AddressRow& first = list.Item(1);  // an empty list has no row 1
  std::u16string_view category = first.SubItems(2);
  format.AppendFolderStart(category, out);
  format.AppendEntry(first.Text(), first.SubItems(1), out);
  const std::int32_t count = list.Count();
  for (std::int32_t i = 2; i <= count; ++i) {
    const AddressRow& row = list.Item(i);
    if (row.SubItems(2) != category) {
      format.AppendFolderEnd(out);
      category = row.SubItems(2);
      format.AppendFolderStart(category, out);
    }
    format.AppendEntry(row.Text(), row.SubItems(1), out);
  }
  format.AppendFolderEnd(out);
  format.AppendTrailer(out);
  return out;
}

std::string ExportBytes(AddressList& list, const BookmarkFormat& format) {
  const std::int16_t remembered = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  std::string bytes = format.Encode(WalkList(list, format));
  list.SetSortKey(remembered);
  return bytes;
}

}  // namespace ostrel
