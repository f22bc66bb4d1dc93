// The file layer on POSIX: plain system calls, every result checked, the
// cause of a failure kept for the user (see error_text.hpp).

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/ports/file_ops.hpp"
#include "system/posix/error_text.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

class ClosesOnExit {
 public:
  explicit ClosesOnExit(int fd) : fd_(fd) {}
  ~ClosesOnExit() { ::close(fd_); }
  ClosesOnExit(const ClosesOnExit&) = delete;
  ClosesOnExit& operator=(const ClosesOnExit&) = delete;

 private:
  int fd_;
};

// A save that could not give its temporary file what the old file has.
IoError OwnershipError(const std::filesystem::path& target, std::u16string_view what, int error) {
  IoError e;
  e.path = target;
  e.cause = std::u16string(what) + ErrorCause(error);
  return e;
}

IoError ErrorFor(const std::filesystem::path& path, int error) {
  IoError e;
  e.kind = error == ENOENT ? IoError::Kind::NotFound : IoError::Kind::Other;
  e.path = path;
  e.cause = ErrorCause(error);
  return e;
}

// A FIFO, a device or a socket in the file's place: reading it could wait
// forever or never end, so only a regular file is read.
IoError NotRegularFile(const std::filesystem::path& path) {
  IoError e;
  e.path = path;
  e.cause = kNotRegularFileCause;
  return e;
}

class PosixFileOps final : public FileOps {
 public:
  bool IsRegularFile(const std::filesystem::path& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }

  // Each call holds its own descriptors and buffers: a read on one thread
  // and a save of another file on another never meet.
  bool ReadsAlongsideWrites() const override { return true; }

  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override {
    return ReadAllByPieces(path, out);
  }

  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrorFor(path, errno);
    const ClosesOnExit closes(fd);  // also when `piece` throws
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ErrorFor(path, errno);
    if (S_ISDIR(st.st_mode)) return ErrorFor(path, EISDIR);
    if (!S_ISREG(st.st_mode)) return NotRegularFile(path);
    constexpr std::size_t kPiece = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.get(), kPiece);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFor(path, errno);
      }
      if (n == 0) break;
      piece(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    }
    return IoStatus::Ok();
  }

  IoStatus ReadInto(const std::filesystem::path& path, char* buffer, std::size_t room,
                    std::size_t& size) override {
    size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ErrorFor(path, errno);
    const ClosesOnExit closes(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ErrorFor(path, errno);
    if (S_ISDIR(st.st_mode)) return ErrorFor(path, EISDIR);
    if (!S_ISREG(st.st_mode)) return NotRegularFile(path);
    while (size < room) {
      const ssize_t n = ::read(fd, buffer + size, room - size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFor(path, errno);
      }
      if (n == 0) break;
      size += static_cast<std::size_t>(n);
    }
    return IoStatus::Ok();
  }

  IoStatus CreateIfMissing(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) return IoStatus::Ok();
      return ErrorFor(path, errno);
    }
    if (::close(fd) != 0) return ErrorFor(path, errno);
    return IoStatus::Ok();
  }

  IoStatus FinalPath(const std::filesystem::path& path, std::filesystem::path& final_path) override {
    std::filesystem::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        final_path = std::move(p);
        return IoStatus::Ok();
      }
      std::error_code ec;
      const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
      if (ec) return ErrorFor(p, ec.value());
      // A relative link is read from the folder that holds it.
      p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return ErrorFor(path, ELOOP);
  }

  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
    // By identity: another spelling, a link and a hard link all lead to
    // the same device and inode. A path that names nothing yet is compared
    // by its spelling.
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return FileOps::SameFile(a, b);
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  bool Identity(const std::filesystem::path& path, std::string& key) override {
    // Through a link to the file it ends at, which need not exist yet.
    std::filesystem::path target;
    if (!FinalPath(path, target)) return false;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    key = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
          std::to_string(static_cast<unsigned long long>(st.st_ino)) + "/" + target.filename().string();
    return true;
  }

  IoStatus CheckWritable(const std::filesystem::path& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? IoStatus::Ok() : ErrorFor(path, errno);
    // Decided by the permissions, as they hold for a user: a file with no
    // write permission for anyone counts as read-only for the superuser
    // too, who could write it all the same.
    bool read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (!read_only && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      if (errno == EROFS) return ErrorFor(path, EROFS);
      read_only = errno == EACCES;
    }
    if (!read_only) return IoStatus::Ok();
    IoError e;
    e.kind = IoError::Kind::ReadOnly;
    e.path = path;
    e.cause = kReadOnlyFileCause;
    return e;
  }

  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                      Handle& handle) override {
    static std::mt19937_64 random{std::random_device{}()};
    const auto dir = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto name = TemporaryFileName(target, random());
      auto candidate = dir.empty() ? name : dir / name;
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        temp = std::move(candidate);
        handle = fd;
        return IoStatus::Ok();
      }
      if (errno != EEXIST) return ErrorFor(candidate, errno);
    }
    return ErrorFor(target, EEXIST);
  }

  IoStatus CopyOwnership(Handle handle, const std::filesystem::path& target) override {
    const int fd = static_cast<int>(handle);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return IoStatus::Ok();  // a first save
    struct stat now {};
    if (::fstat(fd, &now) != 0) return ErrorFor(PathOf(fd), errno);
    // Only what differs is changed: a file system without owners or
    // permissions (FAT) refuses every change but gives all files the same.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
      return OwnershipError(target, kOwnerNotKeptCause, errno);
    if (::fstat(fd, &now) != 0) return ErrorFor(PathOf(fd), errno);  // fchown may clear set-id bits
    if ((now.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fd, old.st_mode & 07777) != 0)
      return OwnershipError(target, kModeNotKeptCause, errno);
    return IoStatus::Ok();
  }

  IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorFor(path, errno);
    handle = fd;
    return IoStatus::Ok();
  }

  IoStatus Write(Handle handle, std::string_view data) override {
    const int fd = static_cast<int>(handle);
    while (!data.empty()) {
      const ssize_t n = ::write(fd, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorFor(PathOf(fd), errno);
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return IoStatus::Ok();
  }

  IoStatus Flush(Handle handle) override {
    if (::fsync(static_cast<int>(handle)) != 0) return ErrorFor(PathOf(static_cast<int>(handle)), errno);
    return IoStatus::Ok();
  }

  IoStatus Close(Handle handle) override {
    const auto path = PathOf(static_cast<int>(handle));
    if (::close(static_cast<int>(handle)) != 0) return ErrorFor(path, errno);
    return IoStatus::Ok();
  }

  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrorFor(to, errno);
    // Make the rename itself durable: flush the directory entry.
    const auto dir = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return IoStatus::Ok();
  }

  IoStatus Remove(const std::filesystem::path& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ErrorFor(path, errno);
    return IoStatus::Ok();
  }

  IoStatus CreateFolder(const std::filesystem::path& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return IoStatus::Ok();
    const int error = errno;
    struct stat st {};
    // Something else of that name (a file called so) is no folder.
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return IoStatus::Ok();
    return ErrorFor(path, error == EEXIST && ::stat(path.c_str(), &st) == 0 ? ENOTDIR : error);
  }

  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override {
    std::vector<std::filesystem::path> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
  }

 private:
  // The path of an open descriptor, for the message of a failed write.
  static std::filesystem::path PathOf(int fd) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::filesystem::path() : p;
  }
};

}  // namespace

FileOps& SystemFileOps() {
  static PosixFileOps ops;
  return ops;
}

std::filesystem::path ExecutableDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  return std::filesystem::current_path(ec);
}

std::uint64_t AvailableMemory() {
  // MemAvailable: what the kernel can give without swapping.
  std::uint64_t available = UINT64_MAX;
  if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, info) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        available = static_cast<std::uint64_t>(kib) * 1024;
        break;
      }
    }
    std::fclose(info);
  }
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // What the limit leaves beside the address space in use now.
    std::uint64_t used = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
      unsigned long long pages = 0;
      if (std::fscanf(statm, "%llu", &pages) == 1)
        used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
      std::fclose(statm);
    }
    const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
    const std::uint64_t left = cap > used ? cap - used : 0;
    if (left < available) available = left;
  }
  return available;
}

std::string UserDatabaseHome() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || entry.pw_dir == nullptr) return {};
    return entry.pw_dir;
  }
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace ostrel
