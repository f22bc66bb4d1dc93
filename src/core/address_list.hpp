#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/address_entry.hpp"
#include "core/entry_texts.hpp"
#include "core/ports/large_pages.hpp"
#include "core/row_blocks.hpp"

namespace ostrel {

class AddressList;
class AddressFileReader;
class RowSequence;

// A 32-bit number kept on the alignment of 2 bytes, so that rows and their
// texts, one after the other, need no padding between them.
template <typename T>
class Packed32 {
 public:
  Packed32() = default;
  operator T() const {
    T value;
    std::memcpy(&value, halves_, sizeof value);
    return value;
  }
  Packed32& operator=(T value) {
    std::memcpy(halves_, &value, sizeof value);
    return *this;
  }

 private:
  static_assert(sizeof(T) == 4);
  std::uint16_t halves_[2] = {};
};

// One row of the list. A reference to a row keeps naming the same row while
// the row moves in the order, until the row is removed. A text seen through
// a view stays valid until that row's texts change.
//
// The list makes its rows itself, in blocks of its own (AddressList has the
// details): a row is a small head followed by its four texts, one after the
// other, or by a pointer to a block that holds them when they do not fit
// where the row stands.
class AddressRow {
 public:
  AddressRow(const AddressRow&) = delete;
  AddressRow& operator=(const AddressRow&) = delete;

  std::u16string_view Text() const { return Field(Column::Name); }
  void SetText(std::u16string_view text);
  // k = 1 (URL), 2 (Category) or 3 (Comment); any other k throws
  // std::out_of_range.
  std::u16string_view SubItems(int k) const;
  void SetSubItems(int k, std::u16string_view text);
  // All four texts in one step: the row holds either its old texts or the
  // new ones, also when the memory for them runs out (std::bad_alloc). The
  // list hears of each text that changed, in column order, as if set one by
  // one.
  void SetTexts(const AddressTexts& texts);
  // The row's current 1-based position.
  std::int32_t Index() const;
  // The row's number in the order rows were added to its list or had their
  // texts changed: a later row, or one changed later, has a greater one
  // (AddressList::NextSerial), so a row keeps its Serial exactly as long as
  // it keeps its texts.
  std::uint32_t Serial() const { return serial_; }

  // A copy of the four texts.
  AddressEntry Entry() const;
  // The four texts where they lie, valid until the row's texts change.
  AddressTexts Texts() const {
    return {Field(Column::Name), Field(Column::URL), Field(Column::Category), Field(Column::Comment)};
  }
  std::u16string_view Field(Column column) const {
    const auto k = static_cast<std::size_t>(column);
    if ((where_ & kApart) == 0) {
      const std::uint32_t begin = k == 0 ? 0 : ends_[k - 1];
      return {InlineTexts() + begin, ends_[k] - begin};
    }
    const ApartTexts* apart = Apart();
    const std::uint32_t begin = k == 0 ? 0 : apart->ends[k - 1];
    return {apart->Units() + begin, apart->ends[k] - begin};
  }

 private:
  friend class AddressList;

  // Texts that do not fit where the row stands, in a block of their own:
  // where each text ends, then the texts.
  struct ApartTexts {
    std::array<std::uint32_t, kColumnCount> ends;
    const char16_t* Units() const { return reinterpret_cast<const char16_t*>(this + 1); }
    char16_t* Units() { return reinterpret_cast<char16_t*>(this + 1); }
  };

  // where_: kApart when the texts are apart; the units of room for texts
  // after the head, from bit kRoomShift on; below it, the row's distance
  // from the start of its block in units of 2 bytes.
  static constexpr std::uint32_t kApart = 0x80000000u;
  static constexpr unsigned kRoomShift = 15;

  AddressRow() = default;
  ~AddressRow() = default;
  const char16_t* InlineTexts() const {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + sizeof(AddressRow));
  }
  char16_t* InlineTexts() {
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + sizeof(AddressRow));
  }
  ApartTexts* Apart() const {
    ApartTexts* apart;
    std::memcpy(&apart, reinterpret_cast<const char*>(this) + sizeof(AddressRow), sizeof apart);
    return apart;
  }
  void SetField(Column column, std::u16string_view text);
  void Store(const AddressTexts& texts);

  Packed32<std::uint32_t> where_;
  mutable Packed32<std::int32_t> slot_;  // 0-based place in the order; see AddressList::valid_slots_
  Packed32<std::uint32_t> serial_;
  std::array<std::uint16_t, kColumnCount> ends_{};  // where each inline text ends after the head
};

// Told of every change, so that a view can show the list without holding a
// copy of it. Positions are 1-based, as everywhere in the list.
class AddressListObserver {
 public:
  virtual ~AddressListObserver() = default;
  virtual void RowAboutToBeInserted(std::int32_t position) = 0;
  virtual void RowInserted(std::int32_t position) = 0;
  virtual void RowAboutToBeRemoved(std::int32_t position) = 0;
  virtual void RowRemoved(std::int32_t position) = 0;
  // A row's texts changed and it kept its position.
  virtual void RowChanged(std::int32_t position) = 0;
  // Rows are about to move (a re-sort, or one changed row taking its new
  // place). Row references stay valid; positions change.
  virtual void RowsAboutToBeReordered() = 0;
  virtual void RowsReordered() = 0;
  // Everything may have changed (a bulk fill): re-read the whole list.
  virtual void ListAboutToBeReset() = 0;
  virtual void ListReset() = 0;
};

// The rows of the address book, the only store of entries while the program
// runs. Always in ascending order of the SortKey column: texts compared
// without regard to letter case first, then code unit by code unit, so that
// only identical texts are equal. The order is stable: rows whose texts are
// equal keep their relative order. A row that is added or changed takes its
// sorted place at once (after the rows equal to it).
//
// Rows live in blocks of 64 KB that the list allocates. A bulk fill (the
// data file's read, AddAll, Add between BeginBulk and EndBulk) lays each row
// down at the end of the block being filled, its texts right after its head,
// in the order the rows arrive, so that a walk over rows read together
// reads memory in order. A row added on its own takes a slot of a fixed
// size in another kind of block, whose slots a removed row gives back, with
// its texts in a block of their own. A row whose texts change keeps its
// place; the new texts go where the old ones stood when they fit, else into
// a block of their own. Nothing ever moves while its row lives; a block is
// freed as soon as no row lives in it, so that memory follows the rows a
// session removes and adds (an import undone frees the blocks it filled).
// A list given LargePages takes its blocks from regions of large pages once
// it holds a region's worth of them (RowBlocks), so that a walk over a large
// list in another order than its rows were laid down in meets few pages.
class AddressList {
 public:
  // `large_pages` may be null (ordinary memory only); it must outlive the
  // list.
  explicit AddressList(LargePages* large_pages = nullptr);
  ~AddressList();
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(order_.size()); }
  // The row at a 1-based position; outside 1 to Count throws
  // std::out_of_range and changes nothing.
  AddressRow& Item(std::int32_t position);
  const AddressRow& Item(std::int32_t position) const;

  // A new row with the name, empty SubItems, in its sorted place.
  AddressRow& Add(std::u16string_view name);
  // A new row with the entry's four texts, in its sorted place.
  AddressRow& Add(const AddressEntry& entry);
  // The same from the texts where they lie (a line being read), without an
  // entry of their own first.
  AddressRow& AddTexts(const AddressTexts& texts);
  // Inside a bulk fill: where the texts of the next row would lie if they
  // take at most `most` units, or nullptr when the next row would not lie
  // there (no block being filled, the block too full, texts that go
  // apart, no fill). A line being read may be decoded there, its four
  // texts one after the other; AddTexts with views of them there lays the
  // row down around them without copying them.
  char16_t* BulkRoom(std::size_t most);
  // Removes the row at a 1-based position; outside 1 to Count throws
  // std::out_of_range and changes nothing. References to it become invalid.
  void Remove(std::int32_t position);
  // Removes every row for which `remove` is true, in one pass; observers
  // see one reset (when any row goes). Returns how many went. Not inside a
  // bulk fill.
  std::size_t RemoveIf(const std::function<bool(const AddressRow&)>& remove);
  // Removes every row.
  void Clear();

  AddressRow* SelectedItem() const { return selected_; }
  // Selects a row of this list, or none (nullptr).
  void Select(AddressRow* row);

  std::int16_t SortKey() const { return sort_key_; }
  // Re-sorts all rows by the column at once, also when it does not change.
  // A key outside 0 to 3 throws std::out_of_range and changes nothing.
  void SetSortKey(std::int16_t key);

  // The rows in the list's own order.
  RowSequence Rows() const;
  // The rows in the order SetSortKey(column) would put them in (stable:
  // rows whose texts in the column are identical in their order in the
  // list), without moving any row: the list's order, SortKey and positions
  // stay as they are, and the views hear of nothing. The column's ranks are
  // made when unknown and kept, in step with the order as a sort keeps
  // them, so a later sort by the column is a counting sort. Throws
  // std::bad_alloc with nothing changed.
  RowSequence RowsBy(Column column);

  // A bulk fill: between BeginBulk and EndBulk, Add appends and changes do
  // not move rows; EndBulk sorts once. Observers see one reset. Nests.
  void BeginBulk();
  void EndBulk();
  // Inside a bulk fill: room at once for about `rows` more rows whose texts
  // take about `units` units in all, so that the fill's arrays do not grow
  // by doubling and copying, and its blocks come from regions of large
  // pages from the first when they will fill one (RowBlocks). Only an
  // estimate: more or fewer rows may follow. Throws std::bad_alloc with
  // nothing but capacity changed.
  void ReserveBulk(std::size_t rows, std::size_t units);
  // Adds every entry, or none: each in its sorted place, after the rows
  // equal to it, in the order given among themselves (as a bulk fill of
  // them would). Observers see one reset. Everything it needs is allocated
  // before the list changes, so an allocation that fails (std::bad_alloc)
  // leaves the list as it was.
  void AddAll(const std::vector<AddressEntry>& entries);
  void AddAll(std::initializer_list<AddressEntry> entries);
  // The same from texts where they lie (an import's buffer of them).
  void AddAll(const EntryTexts& entries);

  void AddObserver(AddressListObserver* observer);
  void RemoveObserver(AddressListObserver* observer);

  // The Serial that the next added or changed row gets: rows added or
  // changed after this was read have one at least as great.
  std::uint32_t NextSerial() const { return next_serial_; }

  // The bytes the rows take: `held`, the blocks of rows (the regions of
  // large pages that hold some, whole) and the blocks of texts apart;
  // `live`, the part of them that living rows use; `in_regions`, the part
  // of `held` in regions of large pages (not in the heap).
  struct Storage {
    std::size_t held = 0;
    std::size_t live = 0;
    std::size_t in_regions = 0;
  };
  Storage StorageUse() const;

 private:
  friend class AddressRow;
  friend class AddressFileReader;  // undoes a fill whose file failed half way
  friend class RowSequence;
  struct Block;
  static Block& BlockOf(const AddressRow& row);
  // A row's number in order_: its block's index in blocks_ and its distance
  // from the block's start in units of 2 bytes.
  static constexpr unsigned kOffsetBits = AddressRow::kRoomShift;
  static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
  static constexpr std::size_t kBlockBytes = std::size_t{2} << kOffsetBits;
  static_assert(kBlockBytes == RowBlocks::kBlockBytes);

  AddressRow& RowAt(std::uint32_t id) const {
    return *reinterpret_cast<AddressRow*>(blocks_[id >> kOffsetBits] +
                                          (static_cast<std::size_t>(id & kOffsetMask) << 1));
  }
  // A new row with the texts, not yet in the order; laid down in the block
  // being filled when `in_bulk`. Throws (std::bad_alloc) with nothing
  // changed.
  std::uint32_t MakeRow(const AddressTexts& texts, bool in_bulk);
  // Gives back what a row took; the row is no longer in the order.
  void FreeRow(std::uint32_t id) noexcept;
  void FreeAllRows() noexcept;
  Block& NewBlock(bool slots);
  void FreeBlock(Block& block) noexcept;
  void* NewApart(std::size_t units);
  void FreeApart(void* apart, std::size_t units) noexcept;

  AddressRow& AddInBulk(const AddressTexts& texts);
  // AddAll of `count` entries, the texts of the i-th being texts_at(i).
  template <typename TextsAt>
  void AddAllOf(std::size_t count, const TextsAt& texts_at);
  void RowFieldChanged(AddressRow& row, Column column);
  // Inside a bulk fill: removes the rows after the first `count`, telling
  // no observer (they are told of the whole fill at its end).
  void TruncateTo(std::size_t count);
  std::int32_t PositionOf(const AddressRow& row) const;
  void RenumberFrom(std::size_t slot) const;
  std::size_t InsertionSlot(const AddressRow& row) const;
  void SortBy(Column column);
  // The column's ranks in the list's order, made anew.
  std::vector<std::uint32_t> MakeRanks(Column column) const;
  void BuildRanks(Column column);
  void DropRanks();

  std::vector<std::uint32_t> order_;  // the rows' numbers, in the order of the list
  std::vector<char*> blocks_;         // nullptr where a block was freed
  std::size_t first_free_block_ = 0;  // no free index in blocks_ before this
  Block* filling_ = nullptr;          // the block that a bulk fill lays rows down in
  Block* with_free_slots_ = nullptr;  // blocks of slots that have one free, linked
  std::size_t live_bytes_ = 0;        // of rows, their texts included
  std::size_t apart_count_ = 0;       // rows whose texts are apart
  std::size_t apart_bytes_ = 0;
  // ranks_[k][i]: the place of the text in column k of the row at slot i
  // among the column's distinct texts, in the order of CompareTexts. Empty
  // when unknown; kept in step with order_ while known, so that a re-sort by
  // a column whose texts have not changed is a counting sort of small numbers.
  std::vector<std::uint32_t> ranks_[kColumnCount];
  // The buffers of a sort (SortBy), kept from one sort to the next: the map
  // of its moves, and the buffer each move writes into, which takes turns
  // with the arrays moved.
  std::vector<std::uint32_t> sort_map_;
  std::vector<std::uint32_t> sort_spare_;
  AddressRow* selected_ = nullptr;
  std::int16_t sort_key_ = 0;
  int bulk_depth_ = 0;
  std::uint32_t next_serial_ = 0;
  // Slots of rows before this index are up to date; a later row is found by
  // a scan of order_ at its next Index, or all of them are renumbered once
  // many were asked for, so that an insertion or a sort costs no renumbering.
  mutable std::size_t valid_slots_ = 0;
  // Rows found by a scan of order_ since the last renumbering (PositionOf).
  static constexpr unsigned kScansBeforeRenumber = 8;
  mutable unsigned scans_since_renumber_ = 0;
  std::vector<AddressListObserver*> observers_;
  RowBlocks memory_;  // where the blocks come from
};

// Rows of one list in a sequence of their own (AddressList::Rows, RowsBy),
// by 0-based place. Valid until the list changes.
class RowSequence {
 public:
  RowSequence(RowSequence&&) = default;
  RowSequence& operator=(RowSequence&&) = default;
  RowSequence(const RowSequence&) = delete;
  RowSequence& operator=(const RowSequence&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(count_); }
  const AddressRow& Row(std::int32_t place) const { return list_->RowAt(ids_[place]); }
  // Where each run of rows whose texts in `column` are identical ends (the
  // place after its last row), in order, when the sequence knows them, as
  // one of RowsBy(column) does; nullptr when it does not.
  const std::vector<std::uint32_t>* RunEnds(Column column) const {
    return has_runs_ && runs_column_ == column ? &run_ends_ : nullptr;
  }

 private:
  friend class AddressList;
  RowSequence(const AddressList& list, const std::uint32_t* ids, std::size_t count)
      : list_(&list), ids_(ids), count_(count) {}
  RowSequence(const AddressList& list, std::vector<std::uint32_t> own)
      : list_(&list), count_(own.size()), own_(std::move(own)) {
    ids_ = own_.data();
  }
  void SetRuns(Column column, std::vector<std::uint32_t> ends) {
    runs_column_ = column;
    run_ends_ = std::move(ends);
    has_runs_ = true;
  }

  const AddressList* list_;
  const std::uint32_t* ids_ = nullptr;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> own_;  // the ids when the sequence is not the list's order
  bool has_runs_ = false;
  Column runs_column_ = Column::Name;
  std::vector<std::uint32_t> run_ends_;
};

// The list's comparison of two texts: -1, 0 or 1. Letter case is ignored
// first; texts equal that way are ordered code unit by code unit.
int CompareTexts(std::u16string_view a, std::u16string_view b);

// The letter case folding of CompareTexts: ASCII, Latin-1 and full-width
// Latin letters to lower case; every other unit unchanged.
inline char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

}  // namespace ostrel
