#pragma once

#include <filesystem>
#include <functional>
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

// Writes one piece of the new content; a failure ends the save.
using PieceWriter = std::function<IoStatus(std::string_view)>;

// The same, with the content handed over in pieces as `produce` makes it,
// so that it is never held whole: `produce` calls the writer for each piece
// in order and returns the first failure it met (or Ok). A failure, or an
// exception out of `produce` (which passes on to the caller), leaves the
// target as it was and removes the temporary file.
IoStatus SaveFileSafely(const std::filesystem::path& target,
                        const std::function<IoStatus(const PieceWriter&)>& produce, FileOps& files);

// The same, with the last word left to `replace_if`: it is asked once the
// whole content is written, before it is flushed and put in place, and
// false drops the temporary file and leaves the target as it was (the
// result is then Ok, and `*replaced` false). An exception out of it passes
// on, the temporary file removed. `*replaced` tells whether the target was
// replaced; a failure before the question never asks it.
IoStatus SaveFileSafely(const std::filesystem::path& target,
                        const std::function<IoStatus(const PieceWriter&)>& produce, FileOps& files,
                        const std::function<bool()>& replace_if, bool* replaced);

// Removes temporary files that an interrupted save of `target` left behind
// (beside the file a link at `target` ends at).
void RemoveStaleTemporaries(const std::filesystem::path& target, FileOps& files);

}  // namespace ostrel
