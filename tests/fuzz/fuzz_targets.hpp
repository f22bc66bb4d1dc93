#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::fuzz {

// One function per fuzz target. Each runs one input, throws FuzzFailure when
// a property does not hold and returns 0 otherwise. The libFuzzer binaries
// call one of them from LLVMFuzzerTestOneInput; the corpus test calls them
// all over the committed inputs.
int AddressReader(const std::uint8_t* data, std::size_t size);
int AddressRoundTrip(const std::uint8_t* data, std::size_t size);
int BookmarkImport(const std::uint8_t* data, std::size_t size);
int NetscapeExport(const std::uint8_t* data, std::size_t size);
int OperaExport(const std::uint8_t* data, std::size_t size);
int Utf8Encoder(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // also the name of its corpus directory and binary
  int (*run)(const std::uint8_t*, std::size_t);
};

inline constexpr Target kTargets[] = {
    {"address_reader", AddressReader},   {"address_roundtrip", AddressRoundTrip},
    {"bookmark_import", BookmarkImport}, {"netscape_export", NetscapeExport},
    {"opera_export", OperaExport},       {"utf8_encoder", Utf8Encoder},
};

}  // namespace ostrel::fuzz
