// The address file's own format read as an import: a dated backup (or any
// copy of Address.adr) dropped onto the panel or chosen in the menu.

#include <cstdint>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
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
  AddressList read;
  DecodeAddressFile(bytes, read, ansi);
  std::size_t units = 0;
  for (std::int32_t i = 1; i <= read.Count(); ++i) {
    if (!AppendImported(result, read.Item(i).Entry(), units)) return;
  }
}

}  // namespace ostrel
