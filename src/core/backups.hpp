#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/ports/clock.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/io_status.hpp"

// Dated copies of the address file: before a close replaces Address.adr,
// the file it replaces is kept once a day as
// backups/Address-YYYY-MM-DD.adr beside it, so that yesterday's list can
// always be brought back (see docs/reliability.md).

namespace ostrel {

inline constexpr std::u16string_view kBackupFolderName = u"backups";
// The days that had a file are kept this long; older copies are removed.
inline constexpr std::size_t kBackupsKept = 15;

// The folder of the backups of the address file at `address_file`.
std::filesystem::path BackupFolder(const std::filesystem::path& address_file);
// The name of the backup of `day`: Address-2026-12-20.adr.
std::filesystem::path BackupFileName(CalendarDate day);
// The day a backup's file name stands for; nullopt for every other name.
std::optional<CalendarDate> BackupDateOf(const std::filesystem::path& name);

// Keeps the file at `address_file` as the backup of `today`, unless today
// already has one, the file is missing or empty, or it holds the same bytes
// as the newest backup (the same size and checksum, FileStamp). The copy is
// read and written in pieces, as every save is (a temporary file renamed
// into place), so a backup is never half a file and the file is never held
// whole. Then removes
// the backups beyond the newest kBackupsKept, and temporary files that an
// interrupted backup left. Returns why no backup could be made; the caller
// goes on with its save either way.
IoStatus KeepDailyBackup(const std::filesystem::path& address_file, CalendarDate today, FileOps& files);

}  // namespace ostrel
