#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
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
  // When the table of the base and the list is made (the counts of every
  // entry of both, and an index of their keys: most of the merge's work
  // before theirs' lines count).
  enum class Making {
    AtOnce,     // by the constructor
    Alongside,  // on a thread of its own, while theirs' lines are read
                // (at once when no thread can be had)
    // Once theirs' lines are in, or the lines kept meanwhile reach their
    // bound: what Alongside does when its thread is slow (for tests).
    AfterTheLines,
  };
  // At most this many bytes are kept of theirs' lines that arrive before
  // the table is made; then the lines wait for it.
  static constexpr std::size_t kEarlyBytes = std::size_t{16} << 20;

  AddressMerge(const MergeBase& base, const AddressList& ours, Making making = Making::AtOnce,
               std::size_t early_bytes = kEarlyBytes);
  ~AddressMerge();
  AddressMerge(const AddressMerge&) = delete;
  AddressMerge& operator=(const AddressMerge&) = delete;

  // One entry of the file now (in any order).
  void AddTheirs(const EntryFields& fields);
  // The same from one line of the file as it was read (ReadAddressLines),
  // for a base with a codec: a line whose bytes are a key of the merge is
  // that entry and is not decoded (unless the result takes it from theirs);
  // any other line is decoded and keyed by its texts. Before the table is
  // made, a line that is the base's next line (or one of the few after it)
  // is kept as that line's number alone, any other with its bytes.
  void AddTheirsLine(std::string_view line);
  // After the last of theirs' entries: the table made (an exception of its
  // making passes on here) and every line kept meanwhile counted.
  void TheirsDone();
  // Lines of theirs (numbered from 0 in the order AddTheirsLine got them)
  // whose texts the result takes but that were kept by their number alone:
  // each is to be handed to TheirsLineAgain before the result is read, from
  // a read of the same file. Ascending; empty as a rule.
  std::vector<std::size_t> LinesWanted();
  // Line `number` of theirs read again; false when its bytes are not the
  // ones counted (the file was another one this time).
  bool TheirsLineAgain(std::size_t number, std::string_view line);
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
  struct Early;
  void StartTable();
  void WaitForTable();
  bool KeepEarly(std::string_view line, const EntryHash& hash);
  void CountLine(std::string_view line, const EntryHash& hash);
  void Decide();

  const MergeBase& base_;
  const AddressList& ours_;
  const Making making_;
  const std::size_t early_bytes_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<Early> early_;
  // The table is made and every line kept before counted: lines count at once.
  bool ready_ = false;
  // Set by the thread that makes the table, once it is made (or failed).
  std::atomic<bool> made_{false};
  std::exception_ptr making_failed_;
  std::thread maker_;
  bool decided_ = false;
};

}  // namespace ostrel
