#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/address_entry.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"

// Two copies of one address book (a second window, or a second PC over a
// synced folder) each change the entries they read. At the close, the
// entries as they were read (the base), the list now (ours) and the file now
// (theirs) are merged as multisets of entries: an entry is its four texts,
// compared exactly (kept raw bytes included), and each distinct entry is in
// the result as often as MergedCount says.

namespace ostrel {

// A 128-bit hash of an entry's four texts: what the merge keeps of the base
// instead of a second copy of the texts. Entries with equal texts have equal
// hashes; different entries have different ones but for a chance of about
// one in 2^128 per pair.
struct EntryHash {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend auto operator<=>(const EntryHash&, const EntryHash&) = default;
};
EntryHash HashEntry(const EntryFields& fields);
EntryHash HashEntry(const AddressEntry& entry);

// How often an entry is in the merged result, from how often it is in the
// base, ours and theirs: a side that did not change it takes the other
// side's count; where both changed it, the larger count, so that nothing
// either side added is dropped.
constexpr std::uint32_t MergedCount(std::uint32_t base, std::uint32_t ours, std::uint32_t theirs) {
  if (ours == base) return theirs;
  if (theirs == base) return ours;
  return ours > theirs ? ours : theirs;
}

// The entries as they were read, as hashes only: one hash per entry read,
// 16 bytes each (a multiset).
class MergeBase {
 public:
  MergeBase() = default;
  // The base of a list just filled from the file.
  static MergeBase Of(const AddressList& list);

  std::size_t size() const { return hashes_.size(); }
  const std::vector<EntryHash>& hashes() const { return hashes_; }
  // The heap this base holds.
  std::size_t MemoryBytes() const { return hashes_.capacity() * sizeof(EntryHash); }

 private:
  std::vector<EntryHash> hashes_;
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
  // Forgets every entry of theirs, for a read that starts over.
  void ClearTheirs();

  // The merged entries, in the order of the list's sort column (as the list
  // would hold them, an entry taken from theirs after the equal rows of
  // ours), one at a time and false after the last: what
  // WriteAddressEntries takes. Each call starts from the first entry. The
  // function refers to this merge and to the list; neither may change
  // while it is used.
  std::function<bool(AddressTexts&)> Result();

  // How many entries the result holds, and how many of them come from
  // theirs where ours does not have them / how many rows of ours it drops.
  std::size_t ResultCount();
  std::size_t TakenFromTheirs();
  std::size_t DroppedFromOurs();

 private:
  struct Table;
  struct Pending;
  void CountTheirs(Pending& pending);
  void CountPendingTheirs();
  void Decide();

  const AddressList& ours_;
  std::unique_ptr<Table> table_;
  bool decided_ = false;
};

}  // namespace ostrel
