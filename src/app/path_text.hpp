#pragma once

#include <filesystem>
#include <string>

namespace ostrel {

// A path as the messages show it. A name that is not valid in the system's
// encoding (possible on POSIX, where names are bytes) shows its bytes, one
// unit each, rather than failing the message.
inline std::u16string PathText(const std::filesystem::path& path) {
  try {
    return path.u16string();
  } catch (...) {
    const std::string bytes = path.string();
    return std::u16string(bytes.begin(), bytes.end());
  }
}

}  // namespace ostrel
