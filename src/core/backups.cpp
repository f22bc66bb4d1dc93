#include "core/backups.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "core/safe_file.hpp"

namespace ostrel {
namespace {

constexpr std::string_view kPrefix = "Address-";
constexpr std::string_view kSuffix = ".adr";
// "Address-" YYYY "-" MM "-" DD ".adr"
constexpr std::size_t kNameLength = kPrefix.size() + 10 + kSuffix.size();

void AppendDigits(std::string& out, int value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 10) {
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  }
  out += text;
}

using NativeString = std::filesystem::path::string_type;

// A name in the system's own form is read unit by unit: a folder may hold
// names that no conversion takes (invalid UTF-8 on POSIX).
std::optional<int> Digits(const NativeString& text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const auto c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<int>(c - '0');
  }
  return value;
}

bool HasAscii(const NativeString& text, std::size_t at, std::string_view ascii) {
  if (text.size() < at + ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (text[at + i] != static_cast<NativeString::value_type>(ascii[i])) return false;
  }
  return true;
}

// The backups in the folder, oldest first (their names sort as their days).
std::vector<std::filesystem::path> BackupsIn(const std::filesystem::path& folder, FileOps& files) {
  std::vector<std::filesystem::path> backups;
  for (const std::filesystem::path& name : files.List(folder)) {
    if (BackupDateOf(name)) backups.push_back(name);
  }
  std::sort(backups.begin(), backups.end());
  return backups;
}

// The temporary files of backups that an interrupted save left behind.
void RemoveStaleBackupTemporaries(const std::filesystem::path& folder, FileOps& files) {
  for (const std::filesystem::path& name : files.List(folder)) {
    const NativeString& text = name.native();
    if (text.size() <= kNameLength) continue;
    const std::filesystem::path backup = NativeString(text, 0, kNameLength);
    if (BackupDateOf(backup) && IsTemporaryFileName(folder / backup, name)) (void)files.Remove(folder / name);
  }
}

void RemoveOldBackups(const std::filesystem::path& folder, FileOps& files) {
  const std::vector<std::filesystem::path> backups = BackupsIn(folder, files);
  if (backups.size() <= kBackupsKept) return;
  for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i) (void)files.Remove(folder / backups[i]);
}

}  // namespace

std::filesystem::path BackupFolder(const std::filesystem::path& address_file) {
  return address_file.parent_path() / std::filesystem::path(kBackupFolderName);
}

std::filesystem::path BackupFileName(CalendarDate day) {
  std::string name(kPrefix);
  AppendDigits(name, day.year, 4);
  name += '-';
  AppendDigits(name, day.month, 2);
  name += '-';
  AppendDigits(name, day.day, 2);
  name += kSuffix;
  return name;
}

std::optional<CalendarDate> BackupDateOf(const std::filesystem::path& name) {
  const NativeString& text = name.native();
  if (text.size() != kNameLength || !HasAscii(text, 0, kPrefix) ||
      !HasAscii(text, kNameLength - kSuffix.size(), kSuffix))
    return std::nullopt;
  const std::size_t at = kPrefix.size();
  if (!HasAscii(text, at + 4, "-") || !HasAscii(text, at + 7, "-")) return std::nullopt;
  const std::optional<int> year = Digits(text, at, 4);
  const std::optional<int> month = Digits(text, at + 5, 2);
  const std::optional<int> day = Digits(text, at + 8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

IoStatus KeepDailyBackup(const std::filesystem::path& address_file, CalendarDate today, FileOps& files) {
  const std::filesystem::path folder = BackupFolder(address_file);
  const std::filesystem::path name = BackupFileName(today);
  std::vector<std::filesystem::path> backups = BackupsIn(folder, files);
  // The first file of the day is the one kept: the day's later closes
  // replace files that the day's backup or the list already holds.
  if (std::binary_search(backups.begin(), backups.end(), name)) return IoStatus::Ok();

  // The file is compared by its stamp and copied in pieces, never held
  // whole: the list it is about to be replaced with is in memory already.
  FileStamp stamp;
  if (IoStatus read = ReadFileStamp(address_file, files, stamp); !read) {
    // A first start has nothing to keep.
    return read.error().kind == IoError::Kind::NotFound ? IoStatus::Ok() : read;
  }
  if (stamp.size == 0) return IoStatus::Ok();
  if (!backups.empty()) {
    FileStamp newest;
    if (ReadFileStamp(folder / backups.back(), files, newest).ok() && newest == stamp) return IoStatus::Ok();
  }

  if (IoStatus made = files.CreateFolder(folder); !made) return made;
  RemoveStaleBackupTemporaries(folder, files);
  const auto copy = [&](const PieceWriter& write) {
    IoStatus written = IoStatus::Ok();
    IoStatus read = files.ReadPieces(address_file, [&](std::string_view piece) {
      if (written.ok()) written = write(piece);
    });
    return read.ok() ? written : read;
  };
  if (IoStatus saved = SaveFileSafely(folder / name, copy, files); !saved) return saved;
  RemoveOldBackups(folder, files);
  return IoStatus::Ok();
}

}  // namespace ostrel
