#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

#include "core/address_entry.hpp"

namespace ostrel {

// A 128-bit hash: what the merge at close keeps of each entry read instead
// of a second copy of its texts. Equal inputs have equal hashes; different
// ones different hashes but for a chance of about one in 2^128 per pair.
// Hashes live only while the program runs and are never written anywhere.
struct EntryHash {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend auto operator<=>(const EntryHash&, const EntryHash&) = default;
};

// The hash of an entry's four texts (their code units, each text closed by
// its length and its number, so that "ab","c" and "a","bc" differ).
EntryHash HashTexts(const AddressTexts& texts);

// The hash of bytes: of a line of the address file, as it is in the file.
EntryHash HashBytes(std::string_view bytes);

}  // namespace ostrel
