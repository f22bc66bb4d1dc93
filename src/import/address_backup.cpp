// The address file's own format read as an import: a dated backup (or any
// copy of Address.adr) dropped onto the panel or chosen in the menu.

#include <string>

#include "core/address_file.hpp"
#include "import/bookmark_parsers.hpp"

namespace ostrel {

bool LooksLikeAddressFile(std::string_view bytes) {
  // Every line the writer makes has its four fields (three commas) or is
  // an escaped line; a text with any other line is something else. An
  // Opera hotlist, .adr as well, is told apart before by its first line.
  bool any = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    if (!line.empty()) {
      any = true;
      const bool escaped = line.size() >= 2 && line[0] == '\x81' && line[1] == '%';
      if (!escaped) {
        int commas = 0;
        for (const char c : line) {
          if (c == ',' && ++commas == 3) break;
        }
        if (commas < 3) return false;
      }
    }
    start = end + 1;
  }
  return any;
}

void ReadAddressBackup(std::string_view bytes, const TextCodec& ansi, ImportedBookmarks& result) {
  // As every import: what the entries would take is counted first, with
  // no entry held (each line decoded into a buffer the next one reuses),
  // and a file past the limit is refused before any is; then the entries
  // are taken, in the file's order, into a vector of exactly their number.
  struct PastTheLimit {};
  std::size_t cost = 0;
  std::size_t count = 0;
  try {
    DecodeAddressEntries(bytes, ansi, [&](const EntryFields& fields) {
      cost += kImportedEntryBytes + 2 * (fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size());
      if (cost > result.max_bytes) throw PastTheLimit{};
      ++count;
    });
  } catch (const PastTheLimit&) {
    result.status = ImportedBookmarks::Status::TooLarge;
    return;
  }
  result.entries.reserve(count);
  DecodeAddressEntries(bytes, ansi, [&](const EntryFields& fields) {
    result.entries.push_back(AddressEntry{std::u16string(fields[0]), std::u16string(fields[1]),
                                          std::u16string(fields[2]), std::u16string(fields[3])});
  });
}

}  // namespace ostrel
