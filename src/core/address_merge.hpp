#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/address_entry.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/entry_hash.hpp"
#include "core/ports/text_codec.hpp"

// Two copies of one address book (a second window, or a second PC over a
// synced folder) each change the entries they read. At the close, the
// entries as they were read (the base), the list now (ours) and the file now
// (theirs) are merged as multisets of entries: an entry is its four texts,
// compared exactly (kept raw bytes included), and each distinct entry is in
// the result as often as MergedCount says.

namespace ostrel {

// How often an entry is in the merged result, from how often it is in the
// base, ours and theirs: a side that did not change it takes the other
// side's count; where both changed it, the larger count, so that nothing
// either side added is dropped.
constexpr std::uint32_t MergedCount(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs) {
  if (ours == base) return theirs;
  if (theirs == base) return ours;
  return ours > theirs ? ours : theirs;
}

// The entries as they were read, as keys only: one 128-bit key per entry
// read, 16 bytes each (a multiset). A key is the hash of the line the
// program writes for the entry (AddressLineKey) when the base was made by a
// read with a codec (OfRead), else the hash of its texts (HashTexts): either
// is the same for equal entries and differs for different ones.
class MergeBase {
 public:
  MergeBase() = default;
  // The base of a list just filled, keyed by its rows' texts.
  static MergeBase Of(const AddressList& list);
  // The base of a read of the file into `list`: `line_keys` are
  // ReadAddressFile's, of the rows with the Serials from `first_serial` on,
  // keyed with `codec` (which must outlive the base).
  static MergeBase OfRead(const AddressList& list, std::uint32_t first_serial,
                          std::vector<EntryHash> line_keys, const TextCodec& codec);

  std::size_t size() const { return keys_.size(); }
  const std::vector<EntryHash>& keys() const { return keys_; }
  // The codec of keys of lines, or nullptr for keys of texts.
  const TextCodec* codec() const { return codec_; }
  // The key of an entry, as this base makes them.
  EntryHash KeyOf(const AddressTexts& texts) const;
  // The heap this base holds.
  std::size_t MemoryBytes() const { return keys_.capacity() * sizeof(EntryHash); }

 private:
  friend class AddressMerge;
  std::vector<EntryHash> keys_;
  const TextCodec* codec_ = nullptr;
  // When the keys are those of the rows of `list_` with the Serials from
  // `first_serial_` on, in that order: a row that still has such a Serial
  // has the texts it was read with (a row gets a new one when its texts
  // change), so its key is known without looking at its texts.
  const AddressList* list_ = nullptr;
  std::uint32_t first_serial_ = 0;
};

// One three-way merge: built from the base and the list, then given the
// file's entries one by one, then read out in the list's order. Of theirs
// it keeps only the texts of entries that the result takes from it.
class AddressMerge {
 public:
  AddressMerge(const MergeBase& base, const AddressList& ours);
  ~AddressMerge();
  AddressMerge(const AddressMerge&) = delete;
  AddressMerge& operator=(const AddressMerge&) = delete;

  // One entry of the file now (in any order).
  void AddTheirs(const EntryFields& fields);
  // The same from one line of the file as it was read (ReadAddressLines),
  // for a base with a codec: a line whose bytes are a key of the merge is
  // that entry and is not decoded (unless the result takes it from theirs);
  // any other line is decoded and keyed by its texts.
  void AddTheirsLine(std::string_view line);
  // Forgets every entry of theirs, for a read that starts over.
  void ClearTheirs();

  // The merged entries, in the order of the list's sort column (as the list
  // would hold them, an entry taken from theirs after the equal rows of
  // ours, entries taken from theirs that are equal there in theirs' order),
  // one at a time and false after the last: what WriteAddressEntries takes.
  // Each call starts from the first entry. The function refers to this
  // merge and to the list; neither may change while it is used.
  std::function<bool(AddressTexts&)> Result();

  // How many entries the result holds, and how many of them come from
  // theirs where ours does not have them / how many rows of ours it drops.
  std::size_t ResultCount();
  std::size_t TakenFromTheirs();
  std::size_t DroppedFromOurs();

 private:
  struct Table;
  void Decide();

  const MergeBase& base_;
  const AddressList& ours_;
  std::unique_ptr<Table> table_;
  bool decided_ = false;
};

}  // namespace ostrel
