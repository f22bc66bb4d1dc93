#include "core/safe_file.hpp"

namespace ostrel {

IoStatus SaveFileSafely(const std::filesystem::path& target, std::string_view bytes, FileOps& files) {
  return SaveFileSafely(
      target, [bytes](const PieceWriter& write) { return write(bytes); }, files);
}

IoStatus SaveFileSafely(const std::filesystem::path& target,
                        const std::function<IoStatus(const PieceWriter&)>& produce, FileOps& files) {
  std::filesystem::path temp;
  FileOps::Handle handle{};
  if (auto s = files.CreateTemp(target, temp, handle); !s) return s;

  const auto abandon = [&](IoStatus failure) {
    (void)files.Close(handle);
    (void)files.Remove(temp);
    return failure;
  };
  IoStatus written;
  try {
    written = produce([&](std::string_view piece) { return files.Write(handle, piece); });
  } catch (...) {
    // Nothing of a content that could not be made whole reaches the target.
    (void)abandon(IoStatus::Ok());
    throw;
  }
  if (!written) return abandon(written);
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
  // Compared in the system's own form of file names, which needs no
  // conversion and so cannot fail for any name.
  using String = std::filesystem::path::string_type;
  const String prefix = target.filename().native() + std::filesystem::path(".").native();
  const String suffix = std::filesystem::path(".tmp").native();
  const auto dir = target.parent_path();
  for (const auto& name : files.List(dir)) {
    const String& n = name.native();
    if (n.size() > prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
      (void)files.Remove(dir / name);
    }
  }
}

}  // namespace ostrel
