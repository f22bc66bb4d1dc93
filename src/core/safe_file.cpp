#include "core/safe_file.hpp"

namespace ostrel {

IoStatus SaveFileSafely(const std::filesystem::path& link, std::string_view bytes, FileOps& files) {
  return SaveFileSafely(
      link, [bytes](const PieceWriter& write) { return write(bytes); }, files);
}

IoStatus SaveFileSafely(const std::filesystem::path& link,
                        const std::function<IoStatus(const PieceWriter&)>& produce, FileOps& files) {
  return SaveFileSafely(link, produce, files, nullptr, nullptr);
}

IoStatus SaveFileSafely(const std::filesystem::path& link,
                        const std::function<IoStatus(const PieceWriter&)>& produce, FileOps& files,
                        const std::function<bool()>& replace_if, bool* replaced) {
  if (replaced != nullptr) *replaced = false;
  // Through a link to the file it ends at: replacing the link itself would
  // turn it into a file of its own and leave the real one stale.
  std::filesystem::path target;
  if (auto s = files.FinalPath(link, target); !s) return s;
  // A file the user made read-only is not replaced behind their back.
  if (auto s = files.CheckWritable(target); !s) return s;

  std::filesystem::path temp;
  FileOps::Handle handle{};
  if (auto s = files.CreateTemp(target, temp, handle); !s) {
    IoError error = s.error();
    error.kind = IoError::Kind::NoTemporaryFile;
    error.path = target.parent_path();
    return error;
  }

  const auto abandon = [&](IoStatus failure) {
    (void)files.Close(handle);
    (void)files.Remove(temp);
    return failure;
  };
  // The new file takes the old one's owner and permissions before it gets
  // a byte; a file that would change hands or open up is never put in place.
  if (auto s = files.CopyOwnership(handle, target); !s) return abandon(s);
  IoStatus written;
  try {
    written = produce([&](std::string_view piece) { return files.Write(handle, piece); });
  } catch (...) {
    // Nothing of a content that could not be made whole reaches the target.
    (void)abandon(IoStatus::Ok());
    throw;
  }
  if (!written) return abandon(written);
  if (replace_if) {
    bool go = false;
    try {
      go = replace_if();
    } catch (...) {
      (void)abandon(IoStatus::Ok());
      throw;
    }
    // Not wanted after all: nothing reaches the target, and a content no
    // one keeps is not forced to the disk.
    if (!go) return abandon(IoStatus::Ok());
  }
  if (auto s = files.Flush(handle); !s) return abandon(s);
  if (auto s = files.Close(handle); !s) {
    (void)files.Remove(temp);
    return s;
  }
  if (auto s = files.Replace(temp, target); !s) {
    (void)files.Remove(temp);
    return s;
  }
  if (replaced != nullptr) *replaced = true;
  return IoStatus::Ok();
}

void RemoveStaleTemporaries(const std::filesystem::path& link, FileOps& files) {
  // Only names that a save of this target gives its temporary file: any
  // other file in the folder is the user's, whatever it is called. The
  // temporary files of a save through a link lie beside the link's target.
  std::filesystem::path target;
  if (!files.FinalPath(link, target)) return;
  const auto dir = target.parent_path();
  for (const auto& name : files.List(dir)) {
    if (IsTemporaryFileName(target, name)) (void)files.Remove(dir / name);
  }
}

}  // namespace ostrel
