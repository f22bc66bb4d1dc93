#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/safe_file.hpp"

namespace ostrel {

// A file's bytes as an export makes them, in one buffer of a few hundred
// kilobytes that is handed to `write` whenever it is full and then reused:
// it stays in the processor's cache, and the file is never held whole. The
// bytes are written where they land (Room, then Used), so an entry whose
// length is known only as most is made in place in one step.
class PieceSink {
 public:
  explicit PieceSink(const PieceWriter& write) : write_(write), bytes_(kPiece + 4096, '\0') {}

  // Room for at least n bytes at the end, valid until the next call. What
  // is written there counts only once Used says how far it went; until
  // then a later Room gives the same place again.
  char* Room(std::size_t n) {
    if (bytes_.size() - used_ < n) {
      Flush();
      if (bytes_.size() < n) bytes_.resize(n);
    }
    return bytes_.data() + used_;
  }
  void Used(char* end) {
    used_ = static_cast<std::size_t>(end - bytes_.data());
    if (used_ >= kPiece) Flush();
  }
  void Put(std::string_view bytes) { Used(Put(bytes, Room(bytes.size()))); }

  // The rest written; the first failure of any piece.
  IoStatus Finish() {
    Flush();
    return written_;
  }

  // Copies `bytes` to `p` and returns the end.
  static char* Put(std::string_view bytes, char* p) {
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
  }

 private:
  static constexpr std::size_t kPiece = 256 * 1024;

  void Flush() {
    // After a failure the rest is dropped.
    if (written_ && used_ > 0) written_ = write_(std::string_view(bytes_.data(), used_));
    used_ = 0;
  }

  const PieceWriter& write_;
  std::string bytes_;
  std::size_t used_ = 0;
  IoStatus written_;
};

}  // namespace ostrel
