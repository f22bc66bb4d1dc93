#pragma once

// The Netscape reader as it was before its one-pass form, for the tests
// that compare the program's reader with it (netscape_reference.cpp).

#include <cstddef>
#include <string>
#include <string_view>

#include "import/bookmark_import.hpp"

namespace ostrel::reference {

// The entries of a Netscape file's decoded text, read as the old reader
// read them: counted first, then taken, refused past `max_bytes`.
ImportedBookmarks ReadNetscapeText(std::u16string_view text, std::size_t max_bytes = kMaxImportedBytes);

// UTF-8 decoded as the old decoder decoded it.
std::u16string DecodeUtf8(std::string_view bytes);

}  // namespace ostrel::reference
