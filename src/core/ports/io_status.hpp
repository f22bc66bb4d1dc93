#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace ostrel {

// Why a file operation failed: the path it was working on and the system's
// own description of the cause, ready to be shown to the user.
struct IoError {
  // NoTemporaryFile: a save could not make its temporary file in the folder
  // that `path` names, so the folder is what to blame. ReadOnly: the file
  // exists and may not be written. TooLarge: the file is larger than a
  // read may take; `size` is its size (at least), the cause is left to the
  // caller, who knows the limit it set.
  enum class Kind { NotFound, NoTemporaryFile, ReadOnly, TooLarge, Other };
  Kind kind = Kind::Other;
  std::filesystem::path path;
  std::u16string cause;
  std::uint64_t size = 0;
};

// Success, or an IoError. Returned by every file operation; never ignored.
class [[nodiscard]] IoStatus {
 public:
  IoStatus() = default;
  IoStatus(IoError error) : ok_(false), error_(std::move(error)) {}  // NOLINT: implicit by design

  static IoStatus Ok() { return {}; }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const IoError& error() const { return error_; }

 private:
  bool ok_ = true;
  IoError error_;
};

}  // namespace ostrel
