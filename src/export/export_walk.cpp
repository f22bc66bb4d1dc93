#include "core/address_list.hpp"
#include "core/prefetch.hpp"
#include "export/bookmark_format.hpp"

namespace ostrel {
namespace {

// The rows of a list sorted by category lie anywhere in memory, so the walk
// asks for each row two strides ahead and for its texts one stride ahead
// (by then the row itself, which points to them, has arrived).
constexpr std::int32_t kStride = 8;

void PrefetchAhead(const AddressList& list, std::int32_t i, std::int32_t count) {
  if (i + 2 * kStride <= count) {
    const AddressRow& far = list.Item(i + 2 * kStride);
    PrefetchForRead(&far.Text());
    PrefetchForRead(&far.SubItems(2));
  }
  if (i + kStride <= count) {
    const AddressRow& near = list.Item(i + kStride);
    PrefetchForRead(near.Text().data());
    PrefetchForRead(near.SubItems(1).data());
    PrefetchForRead(near.SubItems(2).data());
  }
}

// The length of the whole text as far as it is known before building it:
// the pieces' own lengths plus the lengths of the texts put into them (a
// format that escapes a character makes the text a little longer, and the
// string then grows once more near the end). Reserving the text whole
// saves copying it at every doubling and touching fresh memory each time,
// which on a large list costs more than this extra pass over the rows.
std::size_t ExpectedLength(const AddressList& list, const BookmarkFormat& format) {
  std::u16string probe;
  format.AppendHeader(probe);
  format.AppendTrailer(probe);
  std::size_t total = probe.size();
  probe.clear();
  format.AppendEntry({}, {}, probe);
  const std::size_t entry = probe.size();
  probe.clear();
  format.AppendFolderStart({}, probe);
  format.AppendFolderEnd(probe);
  const std::size_t folder = probe.size();
  const std::int32_t count = list.Count();
  std::u16string_view category;
  for (std::int32_t i = 1; i <= count; ++i) {
    PrefetchAhead(list, i, count);
    const AddressRow& row = list.Item(i);
    total += entry + row.Text().size() + row.SubItems(1).size();
    if (i == 1 || row.SubItems(2) != category) {
      category = row.SubItems(2);
      total += folder + category.size();
    }
  }
  return total;
}

}  // namespace

std::u16string WalkList(const AddressList& list, const BookmarkFormat& format) {
  std::u16string out;
  out.reserve(ExpectedLength(list, format));
  format.AppendHeader(out);
  // One folder per run of rows whose categories are identical, code unit
  // by code unit.
  const AddressRow& first = list.Item(1);  // an empty list has no row 1
  std::u16string_view category = first.SubItems(2);
  format.AppendFolderStart(category, out);
  format.AppendEntry(first.Text(), first.SubItems(1), out);
  const std::int32_t count = list.Count();
  for (std::int32_t i = 2; i <= count; ++i) {
    PrefetchAhead(list, i, count);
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
