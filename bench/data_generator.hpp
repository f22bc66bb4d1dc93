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

// The two shapes of entries the suite measures. Typical: Japanese and ASCII
// names of 5 to 30 characters, URLs of 20 to 120, about 50 categories,
// comments of 0 to 60 (about 160 bytes a line). Short: a few words of name,
// a short URL, mostly no comment (about 70 bytes a line), as many real lists
// are, where the cost of each entry rather than of each byte shows.
enum class EntryShape { Typical, Short };
inline constexpr EntryShape kShapes[] = {EntryShape::Typical, EntryShape::Short};
// "" and ".short": the suffix of the rows and files of a shape.
const char* ShapeSuffix(EntryShape shape);

// Realistic entries for an address book of `count` rows, the same on every
// machine and every run. Every text is one that code page 932 holds; about
// one comment in a hundred holds a comma (so the file has a few escaped
// lines, as real files do).
std::vector<AddressEntry> GenerateEntries(std::int32_t count, EntryShape shape = EntryShape::Typical);

// Writes the entries as an Address.adr file with the program's own writer
// (in code page 932, in the list's order).
IoStatus WriteBenchFile(const std::filesystem::path& path, const std::vector<AddressEntry>& entries);

// "Address-v1-100000.adr" and the like, inside `dir`.
std::filesystem::path BenchFilePath(const std::filesystem::path& dir, std::int32_t count,
                                    EntryShape shape = EntryShape::Typical);

// Makes sure the file for `count` entries exists in `dir`, generating it
// when it is missing. The generator is deterministic, so a file that exists
// is the one it would write.
IoStatus EnsureBenchFile(const std::filesystem::path& dir, std::int32_t count, std::filesystem::path& path,
                         EntryShape shape = EntryShape::Typical);

// The same entries as a browser exports them: a UTF-8 Netscape bookmark file
// with a folder for each category and the attributes browsers write
// (ADD_DATE, LAST_MODIFIED, ICON_URI now and then), comments as <DD>.
std::string BrowserExportBytes(const std::vector<AddressEntry>& entries);
IoStatus EnsureBrowserExport(const std::filesystem::path& dir, std::int32_t count, std::filesystem::path& path,
                             EntryShape shape = EntryShape::Typical);

}  // namespace ostrel::bench
