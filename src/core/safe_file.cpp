#include "core/safe_file.hpp"

namespace ostrel {

IoStatus SaveFileSafely(const std::filesystem::path& target, std::string_view bytes, FileOps& files) {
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
  if (auto s = files.Write(handle, bytes); !s) return abandon(s);
  if (auto s = files.Flush(handle); !s) return abandon(s);
  if (auto s = files.Close(handle); !s) {
    (void)files.Remove(temp);
    return s;
  }
  if (auto s = files.Replace(temp, target); !s) {
    (void)files.Remove(temp);
    return s;
  }
  return IoStatus::Ok();
}

void RemoveStaleTemporaries(const std::filesystem::path& target, FileOps& files) {
  // Only names that a save of this target gives its temporary file: any
  // other file in the folder is the user's, whatever it is called.
  const auto dir = target.parent_path();
  for (const auto& name : files.List(dir)) {
    if (IsTemporaryFileName(target, name)) (void)files.Remove(dir / name);
  }
}

}  // namespace ostrel
