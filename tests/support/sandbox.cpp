/*
 * Gives a test its own temporary directory, plus helpers that read and write files as exact bytes.
 * The constructor and the helpers throw when they fail, while the destructor ignores errors and
 * removes what it can.
 */
#include "support/sandbox.hpp"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "core/backups.hpp"

namespace ostrel::testing {

Sandbox::Sandbox() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter keeps names apart within one process even if the random number repeats.
    auto candidate = base / ("ostrel-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // False also when the name is already taken, so the loop tries another; path_ is thus a
    // directory made here, which the destructor may delete.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // Make read-only directories left by a test removable again.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the increment steps into the directory, which needs these permissions to be
    // listed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The walk yields only what lies below path_, so the root needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps "\r\n" as given on Windows too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool IsCleanBackupFolder(const std::filesystem::directory_entry& entry) {
  if (entry.path().filename() != std::filesystem::path(kBackupFolderName) || !entry.is_directory()) return false;
  for (const auto& e : std::filesystem::directory_iterator(entry.path())) {
    // One subfolder or undated name is enough for false; an empty folder passes.
    if (!e.is_regular_file() || !BackupDateOf(e.path().filename())) return false;
  }
  return true;
}

}  // namespace ostrel::testing
