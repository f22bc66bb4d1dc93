#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/ports/window_services.hpp"
#include "app/undo_history.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "import/link_drop.hpp"

namespace ostrel {

// What was dropped onto the list, as the frontend found it: the local files
// (Qt: the local file URLs; Win32: CF_HDROP) and every other format offered,
// under the names of link_drop.hpp.
struct DropPayload {
  std::vector<std::filesystem::path> files;
  std::vector<DropFormat> formats;
};

// Whether the drop would do anything: a file, or a link in the formats. The
// frontend accepts the drag only then.
bool MayAcceptDrop(const DropPayload& drop, const TextCodec& codec);

// A drop onto the list:
// - files: the first one counts. An internet shortcut (.url, .desktop)
//   opens the add command's dialog for its link; any other file is imported
//   as a bookmark file (ImportBookmarkFile, refusing a file longer than
//   `max_import_bytes`). A file that is neither gets a
//   message naming it.
// - otherwise a link in the formats opens the add command's dialog with the
//   Name set to the link's title (its host when it has none) and the URL;
//   OK adds through the add command, Cancel adds nothing.
// - anything else is ignored, without a message.
// Returns what the drop changed, for the undo history.
ListChange DropOnList(const DropPayload& drop, AddressList& list, WindowServices& services, FileOps& files,
                      const TextCodec& codec, std::uint64_t max_import_bytes = kAddressFileMaxBytes);

}  // namespace ostrel
