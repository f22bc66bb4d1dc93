#pragma once

// Shared by the fuzz targets: how a target reports a broken property, how it
// turns the fuzzer's bytes into a list of entries, and small helpers.
//
// A target throws FuzzFailure when a property does not hold. Under libFuzzer
// the exception ends the process (a crash the fuzzer saves); in the corpus
// test it is caught and reported with the input's file name.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_entry.hpp"
#include "core/address_list.hpp"
#include "support/list_fixtures.hpp"

namespace ostrel::fuzz {

class FuzzFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Code units as hex, for failure messages.
std::string Hex(std::u16string_view text);
std::string Hex(std::string_view bytes);

[[noreturn]] void Fail(const std::string& what);

// The characters that line-splitting readers break lines at (as Python's
// str.splitlines does); the Opera format writes each of them as a blank.
bool IsOperaLineBreak(char16_t c);
// A field as the Opera format writes it, independently of the format's own
// code: pairs whole, lone surrogates as U+FFFD, line breaks as blanks.
std::u16string AsOperaWrites(std::u16string_view field);
// A field as the Netscape format writes it, before its entities: pairs
// whole, lone surrogates as U+FFFD, CR, LF and TAB as blanks.
std::u16string AsNetscapeWrites(std::u16string_view field);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}
inline void CheckEqual(std::u16string_view got, std::u16string_view want, const char* what) {
  if (got != want) Fail(std::string(what) + ": got [" + Hex(got) + "] want [" + Hex(want) + "]");
}

// Reads the fuzzer's bytes as a list of entries. Each byte is one token:
//   0xFF            ends the current field (four fields make an entry)
//   0xF0 to 0xFE    the next two bytes are one code unit, little-endian
//   0xA0 to 0xEF    one of the awkward code units in kAwkwardUnits
//   0x00 to 0x9F    that value as a code unit (NUL, CR, LF, commas, ASCII)
// so any code unit can appear, and the interesting ones cost one byte.
class EntryReader {
 public:
  EntryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }
  // One byte for a choice the target makes; 0 at the end.
  std::uint8_t TakeByte() { return AtEnd() ? 0 : data_[pos_++]; }
  // All entries from here to the end of the input.
  std::vector<AddressEntry> TakeEntries();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

using ::ostrel::testing::Entries;
using ::ostrel::testing::Fill;

}  // namespace ostrel::fuzz
