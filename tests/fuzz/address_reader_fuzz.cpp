// Address.adr on arbitrary bytes: reading never fails or crashes, every
// non-empty line becomes one entry, and the save of what was read is a fixed
// point: reading it gives the same entries, saving those the same bytes.

#include <string_view>

#include "core/address_file.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"
#include "system/system_services.hpp"

namespace ostrel::fuzz {

namespace {

std::size_t NonEmptyLines(std::string_view bytes) {
  std::size_t lines = 0;
  std::size_t length = 0;
  for (const char b : bytes) {
    if (b == '\r' || b == '\n') {
      lines += length > 0;
      length = 0;
    } else {
      ++length;
    }
  }
  return lines + (length > 0);
}

}  // namespace

int AddressReader(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TextCodec& codec = SystemCodec();

  AddressList first;
  DecodeAddressFile(bytes, first, codec);
  if (static_cast<std::size_t>(first.Count()) != NonEmptyLines(bytes)) Fail("a line was lost or split");

  const std::string saved = EncodeAddressFile(first, codec);
  AddressList second;
  DecodeAddressFile(saved, second, codec);
  const auto a = Entries(first);
  const auto b = Entries(second);
  if (a.size() != b.size()) Fail("entries lost after a save: [" + Hex(saved) + "]");
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int c = 0; c < kColumnCount; ++c) {
      const auto column = static_cast<Column>(c);
      CheckEqual(b[i].Field(column), a[i].Field(column), "a field changed after a save");
    }
  }
  if (EncodeAddressFile(second, codec) != saved) Fail("the second save differs from the first");
  return 0;
}

}  // namespace ostrel::fuzz
