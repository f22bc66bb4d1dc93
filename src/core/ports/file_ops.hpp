#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ports/io_status.hpp"

namespace ostrel {

// The name of a temporary file for a save of `target`: the target's file
// name, a dot, `unique` as sixteen lowercase hexadecimal digits and ".tmp"
// (Address.adr.0123456789abcdef.tmp).
inline std::filesystem::path TemporaryFileName(const std::filesystem::path& target, std::uint64_t unique) {
  std::filesystem::path::string_type name = target.filename().native();
  name += '.';
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(unique >> shift) & 0xF];
  name += std::filesystem::path(".tmp").native();
  return name;
}

// True when `name` (a file name, no folder) is one that TemporaryFileName
// gives for `target`, exactly: a user's own "Address.adr.backup.tmp" is not.
inline bool IsTemporaryFileName(const std::filesystem::path& target, const std::filesystem::path& name) {
  using String = std::filesystem::path::string_type;
  const String& n = name.native();
  const String stem = target.filename().native();
  const String suffix = std::filesystem::path(".tmp").native();
  constexpr std::size_t kDigits = 16;
  if (n.size() != stem.size() + 1 + kDigits + suffix.size()) return false;
  if (n.compare(0, stem.size(), stem) != 0 || n[stem.size()] != '.') return false;
  if (n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (std::size_t i = stem.size() + 1; i < stem.size() + 1 + kDigits; ++i) {
    const auto c = n[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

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
  // Reads the whole file as ReadPieces does, but straight into `buffer`
  // (room for `room` bytes), with no copy between: `size` gets how many
  // bytes the buffer holds. A file of `room` bytes or more fills it, so a
  // caller who gives one byte more than it expects is told that the file is
  // longer. The default copies ReadPieces' pieces there.
  virtual IoStatus ReadInto(const std::filesystem::path& path, char* buffer, std::size_t room, std::size_t& size) {
    size = 0;
    return ReadPieces(path, [&](std::string_view piece) {
      const std::size_t n = std::min(piece.size(), room - size);
      std::copy(piece.data(), piece.data() + n, buffer + size);
      size += n;
    });
  }
  // The size in bytes of the regular file at `path` (through links), or
  // nothing when it is not known (no such file, not a regular file, or a
  // layer that cannot tell). Lets a read refuse a file before reading it.
  virtual std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) {
    static_cast<void>(path);
    return std::nullopt;
  }
  // True when ReadPieces of one file may run on another thread while this
  // one creates, writes, flushes, renames and removes other files through
  // the same layer (and the layer is otherwise left alone meanwhile). The
  // default is false: a layer that keeps state of its own is used from one
  // thread at a time.
  virtual bool ReadsAlongsideWrites() const { return false; }
  // Creates `path` empty when no file of that name exists; leaves an
  // existing file alone.
  virtual IoStatus CreateIfMissing(const std::filesystem::path& path) = 0;

  // Where a save of `path` goes: `path` itself or, when `path` is a
  // symbolic link, the file its links end at (which need not exist yet),
  // so that the save leaves the link a link. Fails when the links cannot be
  // followed. The default is `path`.
  virtual IoStatus FinalPath(const std::filesystem::path& path, std::filesystem::path& final_path) {
    final_path = path;
    return IoStatus::Ok();
  }
  // True when `a` and `b` name one existing file, however each is spelled
  // and through whatever links. The default compares the two paths made
  // absolute and normal; the system's layer compares the files themselves.
  virtual bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const std::filesystem::path full_a = std::filesystem::absolute(a, error).lexically_normal();
    if (error) return false;
    const std::filesystem::path full_b = std::filesystem::absolute(b, error).lexically_normal();
    if (error) return false;
    return full_a == full_b;
  }
  // A text that names the file at `path` by what it is, not by how the path
  // spells it: the same for every spelling of the path and through links,
  // also while the file is missing and after it was replaced by a rename
  // (a save's, or a sync service's), since it names the file's folder by
  // identity and then the file's name in it. Different for files in other
  // folders. The default is the path made absolute and normal; the
  // system's layer names the folder by its device (volume) and inode (file
  // index). False when the folder cannot be reached.
  virtual bool Identity(const std::filesystem::path& path, std::string& key) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return false;
    const std::u8string spelled = full.generic_u8string();
    key.assign(spelled.begin(), spelled.end());
    return true;
  }
  // Fails, with an IoError of kind ReadOnly, when the file at `path` exists
  // and may not be written; a missing file passes. The default passes all.
  virtual IoStatus CheckWritable(const std::filesystem::path& path) {
    static_cast<void>(path);
    return IoStatus::Ok();
  }

  // Creates a new, uniquely named file in the directory of `target` and
  // opens it for writing. Its name is TemporaryFileName(target, n) for some
  // n, so that leftovers are recognisable and nothing else is taken for one.
  virtual IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                              Handle& handle) = 0;
  // Gives the file open as `handle` (a new temporary file) the owner, group
  // and permissions of the regular file at `target`, the file it is to
  // replace, so that a save (by root too) leaves the file its user's. Does
  // nothing when there is no such file; fails, with nothing changed at
  // `target`, when any of them cannot be given. The default does nothing.
  virtual IoStatus CopyOwnership(Handle handle, const std::filesystem::path& target) {
    static_cast<void>(handle);
    static_cast<void>(target);
    return IoStatus::Ok();
  }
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
  // Makes the folder `path` (its parent must exist). A folder already there
  // is no failure; anything else of that name is. The default asks the
  // standard library; the system's layers give the cause in the user's
  // words.
  virtual IoStatus CreateFolder(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::create_directory(path, error) || (!error && std::filesystem::is_directory(path)))
      return IoStatus::Ok();
    IoError failure;
    failure.path = path;
    failure.cause = u"フォルダーを作成できませんでした。";
    return failure;
  }

 protected:
  // ReadAll for a layer whose own read is ReadPieces: the pieces gathered,
  // and the result handed over only when the whole file was read.
  IoStatus ReadAllByPieces(const std::filesystem::path& path, std::string& out) {
    std::string data;
    if (auto s = ReadPieces(path, [&data](std::string_view piece) { data.append(piece); }); !s) return s;
    out = std::move(data);
    return IoStatus::Ok();
  }
};

}  // namespace ostrel
