/*
 * Turns a drop into either a bookmark import or an add dialog prefilled from a link. Files are
 * looked at before formats. A shortcut file is first parsed into the same DroppedLink that the
 * formats can yield, so both routes end in AddLink, and the change reported there goes back to the
 * caller.
 */
#include "app/drop_command.hpp"

#include <optional>
#include <string>

#include "app/entry_commands.hpp"
#include "app/import_command.hpp"
#include "app/import_texts.hpp"
#include "app/path_text.hpp"

namespace ostrel {
namespace {

// An internet shortcut holds a few lines.
constexpr std::size_t kMaxShortcutBytes = 1024 * 1024;

ListChange AddLink(const DroppedLink& link, AddressList& list, WindowServices& services) {
  return AddEntry(list, services, AddressEntry{NameForLink(link), link.url, u"", u""});
}

ListChange DropShortcutFile(const std::filesystem::path& file, AddressList& list, WindowServices& services,
                      FileOps& files, const TextCodec& codec) {
  const std::u16string shown = PathText(file);
  std::string bytes;
  std::u16string cause;
  std::optional<DroppedLink> link;
  if (ReadDroppedFile(file, kMaxShortcutBytes, files, bytes, cause)) {
    link = LinkFromShortcutFile(PathText(file.filename()), bytes, codec);
  }
  // A failed read and bytes that yield no link both leave `link` empty, so they share this
  // message.
  if (!link) {
    ShowImportMessage(services, DroppedFileFailedText(kShortcutUnreadable, shown, cause));
    return {};
  }
  return AddLink(*link, list, services);
}

}  // namespace

bool MayAcceptDrop(const DropPayload& drop, const TextCodec& codec) {
  // A file is accepted unread; an unusable one is told of only after the drop.
  return !drop.files.empty() || LinkFromDrop(drop.formats, codec).has_value();
}

ListChange DropOnList(const DropPayload& drop, AddressList& list, WindowServices& services, FileOps& files,
                      const TextCodec& codec, std::uint64_t max_import_bytes) {
  if (!drop.files.empty()) {
    // Formats are not tried once a file is present, even if that file fails.
    const std::filesystem::path& file = drop.files.front();
    if (IsShortcutFileName(PathText(file.filename()))) return DropShortcutFile(file, list, services, files, codec);
    return ImportBookmarkFile(file, list, services, files, codec, max_import_bytes);
  }
  if (const std::optional<DroppedLink> link = LinkFromDrop(drop.formats, codec))
    return AddLink(*link, list, services);
  return {};
}

}  // namespace ostrel
