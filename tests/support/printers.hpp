#pragma once

#include <ostream>

#include "core/address_entry.hpp"
#include "support/call_log.hpp"

namespace ostrel {

// Readable failure messages: GoogleTest finds these by argument lookup.
inline void PrintTo(const AddressEntry& e, std::ostream* os) {
  using testing::ToUtf8;
  *os << "{" << ToUtf8(e.Name) << " | " << ToUtf8(e.URL) << " | " << ToUtf8(e.Category) << " | "
      << ToUtf8(e.Comment) << "}";
}

}  // namespace ostrel
