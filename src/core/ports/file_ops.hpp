#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/io_status.hpp"

namespace ostrel {

// The file layer, as one seam: the system's implementation in production,
// a failing one in tests that prove no step of a save can lose data.
class FileOps {
 public:
  using Handle = std::intptr_t;

  virtual ~FileOps() = default;

  // True when `path` names an existing regular file.
  virtual bool IsRegularFile(const std::filesystem::path& path) = 0;
  // Reads the whole file. A missing file gives an IoError of kind NotFound.
  virtual IoStatus ReadAll(const std::filesystem::path& path, std::string& out) = 0;
  // Reads the whole file as ReadAll does, but hands it over in pieces, in
  // order, each valid only during its call, so that a large file need not
  // be held whole. A failure after some pieces is reported after them. The
  // default reads it with ReadAll and hands it over as one piece.
  virtual IoStatus ReadPieces(const std::filesystem::path& path,
                              const std::function<void(std::string_view)>& piece) {
    std::string all;
    if (auto s = ReadAll(path, all); !s) return s;
    if (!all.empty()) piece(all);
    return IoStatus::Ok();
  }
  // Creates `path` empty when no file of that name exists; leaves an
  // existing file alone.
  virtual IoStatus CreateIfMissing(const std::filesystem::path& path) = 0;

  // Creates a new, uniquely named file in the directory of `target` and
  // opens it for writing. The name starts with the target's file name and
  // ends in ".tmp", so leftovers are recognisable.
  virtual IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                              Handle& handle) = 0;
  // Opens `path` for writing, creating it or emptying it.
  virtual IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) = 0;
  // Writes all of `data`, or fails.
  virtual IoStatus Write(Handle handle, std::string_view data) = 0;
  // Forces the written bytes to the disk.
  virtual IoStatus Flush(Handle handle) = 0;
  virtual IoStatus Close(Handle handle) = 0;
  // Puts `from` in the place of `to` in one step, replacing `to`.
  virtual IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Deletes a file; a missing one is no failure.
  virtual IoStatus Remove(const std::filesystem::path& path) = 0;
  // Names of the entries in `dir` (files only, not their paths).
  virtual std::vector<std::filesystem::path> List(const std::filesystem::path& dir) = 0;
};

}  // namespace ostrel
