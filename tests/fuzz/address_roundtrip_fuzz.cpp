// Any list of entries (any code units: lone surrogates, commas, CR, LF, NUL,
// the code units that stand for invalid bytes) saved to Address.adr reads
// back as exactly the same four texts of every entry, in the same order.

#include <string_view>

#include "core/address_file.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"
#include "system/system_services.hpp"

namespace ostrel::fuzz {

int AddressRoundTrip(const std::uint8_t* data, std::size_t size) {
  EntryReader input(data, size);
  const auto sort_key = static_cast<std::int16_t>(input.TakeByte() % kColumnCount);
  AddressList list;
  Fill(list, input.TakeEntries());
  list.SetSortKey(sort_key);  // the file follows the order at the moment of the save

  const TextCodec& codec = SystemCodec();
  const std::string bytes = EncodeAddressFile(list, codec);

  // One line per entry, each ended by CR LF, no other line break anywhere.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') Fail("a lone LF in the file");
    if (bytes[i] != '\r') continue;
    if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') Fail("a lone CR in the file");
    ++lines;
    ++i;
  }
  if (!bytes.empty() && bytes.substr(bytes.size() - 2) != "\r\n") Fail("the last line has no CR LF");
  if (lines != static_cast<std::size_t>(list.Count())) Fail("not one line per entry");

  AddressList back;
  DecodeAddressFile(bytes, back, codec);
  list.SetSortKey(0);  // reading sorts by name; equal names keep the file's order
  const auto want = Entries(list);
  const auto got = Entries(back);
  if (got.size() != want.size()) Fail("entries lost");
  for (std::size_t i = 0; i < want.size(); ++i) {
    for (int c = 0; c < kColumnCount; ++c) {
      const auto column = static_cast<Column>(c);
      CheckEqual(got[i].Field(column), want[i].Field(column), "a field did not read back");
    }
  }
  return 0;
}

}  // namespace ostrel::fuzz
