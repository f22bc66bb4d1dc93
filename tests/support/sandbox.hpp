#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::testing {

// A fresh temporary directory for one test, removed with everything in it
// when the test ends.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// True for the folder of dated backups that a close makes beside the data
// file while it holds nothing but backups (no temporary file, nothing
// else): a listing that checks what a save left behind passes over it.
bool IsCleanBackupFolder(const std::filesystem::directory_entry& entry);

}  // namespace ostrel::testing
