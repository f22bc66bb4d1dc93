#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/address_entry.hpp"
#include "core/ports/io_status.hpp"

namespace ostrel::bench {

// The entry sizes of the benchmark files.
inline constexpr std::int32_t kBenchSizes[] = {1'000, 10'000, 100'000, 1'000'000};

// Realistic entries for an address book of `count` rows, the same on every
// machine and every run: Japanese and ASCII names of 5 to 30 characters,
// URLs of 20 to 120, about 50 categories, comments of 0 to 60. Every text is
// one that code page 932 holds; about one comment in a hundred holds a comma
// (so the file has a few escaped lines, as real files do).
std::vector<AddressEntry> GenerateEntries(std::int32_t count);

// Writes the entries as an Address.adr file with the program's own writer
// (in code page 932, in the list's order).
IoStatus WriteBenchFile(const std::filesystem::path& path, const std::vector<AddressEntry>& entries);

// "Address-100000.adr" and the like, inside `dir`.
std::filesystem::path BenchFilePath(const std::filesystem::path& dir, std::int32_t count);

// Makes sure the file for `count` entries exists in `dir`, generating it
// when it is missing. The generator is deterministic, so a file that exists
// is the one it would write.
IoStatus EnsureBenchFile(const std::filesystem::path& dir, std::int32_t count, std::filesystem::path& path);

}  // namespace ostrel::bench
