#pragma once

#include <filesystem>
#include <string_view>

#include "core/ports/file_ops.hpp"
#include "core/ports/io_status.hpp"

namespace ostrel {

// Replaces the content of `target` with `bytes` so that no failure and no
// crash can leave anything but the old content or the new one: the bytes go
// to a temporary file in the same directory, which is flushed to the disk,
// closed and renamed over the target. On failure the temporary file is
// removed and the target is untouched. When the temporary file cannot be
// made, the error is of kind NoTemporaryFile and names the folder.
// A symbolic link is saved through: the file it ends at is replaced, and
// the link stays. A file that may not be written is refused (ReadOnly).
IoStatus SaveFileSafely(const std::filesystem::path& target, std::string_view bytes, FileOps& files);

// Removes temporary files that an interrupted save of `target` left behind
// (beside the file a link at `target` ends at).
void RemoveStaleTemporaries(const std::filesystem::path& target, FileOps& files);

}  // namespace ostrel
