// The file layer on the Win32 API: wide paths throughout, every write
// checked, the safe replace by MoveFileExW.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/file_ops.hpp"
#include "system/system_services.hpp"
#include "system/win32/error_text.hpp"
#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
namespace {

using win32::SystemErrorText;

IoError ErrorFor(const std::filesystem::path& path, DWORD code) {
  IoError error;
  error.kind = (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? IoError::Kind::NotFound
                                                                              : IoError::Kind::Other;
  error.path = path;
  error.cause = SystemErrorText(code);
  return error;
}

IoStatus LastError(const std::filesystem::path& path) { return ErrorFor(path, GetLastError()); }

HANDLE ToHandle(FileOps::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
FileOps::Handle FromHandle(HANDLE handle) { return reinterpret_cast<FileOps::Handle>(handle); }

// Opens a file for writing; `disposition` is CreateFileW's. Returns 0 or
// the system's error code.
DWORD OpenForWriting(const std::filesystem::path& path, DWORD disposition, HANDLE& out) {
  out = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  return out == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

// The identity of an existing file, opened without asking for any access
// (which follows links to the file they end at).
bool IdentityOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

class Win32FileOps final : public FileOps {
 public:
  bool IsRegularFile(const std::filesystem::path& path) override {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }

  // Each call holds its own descriptors and buffers: a read on one thread
  // and a save of another file on another never meet.
  bool ReadsAlongsideWrites() const override { return true; }

  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override {
    return ReadAllByPieces(path, out);
  }

  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError(path);
    // Closed on every way out, also when `piece` throws.
    const std::unique_ptr<void, decltype(&CloseHandle)> closes(file, &CloseHandle);
    constexpr DWORD kPiece = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(file, buffer.get(), kPiece, &read, nullptr)) return LastError(path);
      if (read == 0) break;
      piece(std::string_view(buffer.get(), read));
    }
    return IoStatus::Ok();
  }

  IoStatus CreateIfMissing(const std::filesystem::path& path) override {
    HANDLE file = INVALID_HANDLE_VALUE;
    const DWORD code = OpenForWriting(path, CREATE_NEW, file);
    if (code == ERROR_FILE_EXISTS) return IoStatus::Ok();
    if (code != 0) return ErrorFor(path, code);
    if (!CloseHandle(file)) return LastError(path);
    return IoStatus::Ok();
  }

  IoStatus FinalPath(const std::filesystem::path& path, std::filesystem::path& final_path) override {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      final_path = path;
      return IoStatus::Ok();
    }
    // A link: opened without asking for any access, which follows it to the
    // file it ends at, whose name the system then gives.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError(path);  // a link that ends nowhere is not replaced
    const std::unique_ptr<void, decltype(&CloseHandle)> closes(file, &CloseHandle);
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return LastError(path);
      if (length < name.size()) {
        name.resize(length);
        break;
      }
      name.resize(length);  // the size it needs, the terminator included
    }
    // "\\?\C:\dir\file" and "\\?\UNC\server\share\file" in their usual spelling.
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      name = L"\\\\" + name.substr(8);
    } else if (name.rfind(L"\\\\?\\", 0) == 0) {
      name = name.substr(4);
    }
    // A name that is still a link was not followed (Wine gives the link's
    // own name in another spelling): replacing it would turn the link into
    // a file, so the save is refused instead.
    const DWORD final_attributes = GetFileAttributesW(name.c_str());
    if (final_attributes == INVALID_FILE_ATTRIBUTES || (final_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return ErrorFor(path, ERROR_CANT_RESOLVE_FILENAME);
    final_path = name;
    return IoStatus::Ok();
  }

  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
    // By identity: the volume and the file index are the same for every
    // spelling, link and hard link of one file. A path that names nothing
    // yet is compared by its spelling.
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!IdentityOf(a, ia) || !IdentityOf(b, ib)) return FileOps::SameFile(a, b);
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  }

  bool Identity(const std::filesystem::path& path, std::string& key) override {
    std::filesystem::path target;
    if (!FinalPath(path, target)) return false;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(target, error);
    if (error) return false;
    BY_HANDLE_FILE_INFORMATION folder{};
    if (!IdentityOf(full.parent_path(), folder)) return false;
    // Names in a folder are the same whatever their letter case.
    std::wstring name = full.filename().wstring();
    if (!name.empty()) CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    key = std::to_string(folder.dwVolumeSerialNumber) + ":" +
          std::to_string((static_cast<unsigned long long>(folder.nFileIndexHigh) << 32) | folder.nFileIndexLow) +
          "/";
    // The name's code units in hexadecimal: the key is only compared.
    for (const wchar_t c : name) {
      for (int shift = 12; shift >= 0; shift -= 4) key += "0123456789abcdef"[(c >> shift) & 0xF];
    }
    return true;
  }

  IoStatus CheckWritable(const std::filesystem::path& path) override {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return IoStatus::Ok();
      return ErrorFor(path, code);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return IoStatus::Ok();
    IoError error = ErrorFor(path, ERROR_FILE_READ_ONLY);
    error.kind = IoError::Kind::ReadOnly;
    return error;
  }

  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                      Handle& handle) override {
    // The process, the time and a counter: unique among the saves of one
    // process and, in practice, among processes.
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t tag = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ GetTickCount64();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          target.parent_path() / TemporaryFileName(target, tag ^ (counter++ * 0x9E3779B97F4A7C15ULL));
      HANDLE file = INVALID_HANDLE_VALUE;
      const DWORD code = OpenForWriting(candidate, CREATE_NEW, file);
      if (code == 0) {
        temp = candidate;
        handle = FromHandle(file);
        return IoStatus::Ok();
      }
      if (code != ERROR_FILE_EXISTS) return ErrorFor(candidate, code);
    }
    return ErrorFor(target, ERROR_FILE_EXISTS);
  }

  IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) override {
    HANDLE file = INVALID_HANDLE_VALUE;
    const DWORD code = OpenForWriting(path, CREATE_ALWAYS, file);
    if (code != 0) return ErrorFor(path, code);
    handle = FromHandle(file);
    return IoStatus::Ok();
  }

  IoStatus Write(Handle handle, std::string_view data) override {
    while (!data.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(ToHandle(handle), data.data(), chunk, &written, nullptr)) return LastError({});
      if (written == 0) return ErrorFor({}, ERROR_WRITE_FAULT);
      data.remove_prefix(written);
    }
    return IoStatus::Ok();
  }

  IoStatus Flush(Handle handle) override {
    if (!FlushFileBuffers(ToHandle(handle))) return LastError({});
    return IoStatus::Ok();
  }

  IoStatus Close(Handle handle) override {
    if (!CloseHandle(ToHandle(handle))) return LastError({});
    return IoStatus::Ok();
  }

  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError(to);
    }
    return IoStatus::Ok();
  }

  IoStatus Remove(const std::filesystem::path& path) override {
    if (!DeleteFileW(path.c_str())) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return IoStatus::Ok();
      return ErrorFor(path, code);
    }
    return IoStatus::Ok();
  }

  IoStatus CreateFolder(const std::filesystem::path& path) override {
    if (CreateDirectoryW(path.c_str(), nullptr)) return IoStatus::Ok();
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
      // Something else of that name (a file called so) is no folder.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return IoStatus::Ok();
      return ErrorFor(path, ERROR_DIRECTORY);
    }
    return ErrorFor(path, code);
  }

  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override {
    std::vector<std::filesystem::path> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((dir / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }
};

}  // namespace

FileOps& SystemFileOps() {
  static Win32FileOps files;
  return files;
}

std::string UserDatabaseHome() { return {}; }

std::uint64_t AvailableMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
  // The free physical memory, and no more than the process's address space leaves.
  return status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys : status.ullAvailVirtual;
}

std::filesystem::path ExecutableDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size())
      return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
    buffer.resize(buffer.size() * 2);  // the name was cut off
  }
}

void IgnoreFileSizeSignal() {}

// Large pages on Windows need the privilege to lock pages in memory, which
// a user's program does not have: the rows stay in ordinary memory.
LargePages* SystemLargePages() { return nullptr; }

}  // namespace ostrel
