#include "core/safe_file.hpp"

#include <string>

namespace ostrel {

IoStatus SaveFileSafely(const std::filesystem::path& target, std::string_view bytes, FileOps& files) {
  std::filesystem::path temp;
  FileOps::Handle handle{};
  if (auto s = files.CreateTemp(target, temp, handle); !s) return s;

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
  const std::string prefix = target.filename().string() + ".";
  const auto dir = target.parent_path();
  for (const auto& name : files.List(dir)) {
    const std::string n = name.string();
    if (n.size() > prefix.size() + 4 && n.compare(0, prefix.size(), prefix) == 0 &&
        n.compare(n.size() - 4, 4, ".tmp") == 0) {
      (void)files.Remove(dir / name);
    }
  }
}

}  // namespace ostrel
