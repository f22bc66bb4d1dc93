#include "app/import_command.hpp"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/import_texts.hpp"
#include "app/path_text.hpp"
#include "import/bookmark_import.hpp"

namespace ostrel {
namespace {

struct TooLarge {};

struct EntryHash {
  std::size_t operator()(const AddressEntry& e) const {
    const std::hash<std::u16string_view> h;
    std::size_t seed = h(e.Name);
    for (const std::u16string* f : {&e.URL, &e.Category, &e.Comment}) {
      seed ^= h(*f) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
  }
};

}  // namespace

void ShowImportMessage(MessageBoxService& messages, const std::u16string& text) {
  messages.MessageBox(Notice(text));
}

bool AskImportQuestion(MessageBoxService& messages, const std::u16string& text) {
  return messages.MessageBox(Question(text, Answer::Yes)) == Answer::Yes;
}

bool ReadDroppedFile(const std::filesystem::path& file, std::size_t limit, FileOps& files, std::string& bytes,
                     std::u16string& cause) {
  bytes.clear();
  try {
    const IoStatus read = files.ReadPieces(file, [&](std::string_view piece) {
      if (piece.size() > limit - bytes.size()) throw TooLarge{};
      bytes.append(piece);
    });
    if (!read.ok()) {
      cause = read.error().cause;
      return false;
    }
  } catch (const TooLarge&) {
    bytes.clear();
    cause = kDroppedFileTooLarge;
    return false;
  }
  return true;
}

ListChange ImportBookmarkFile(const std::filesystem::path& file, AddressList& list, MessageBoxService& messages,
                              FileOps& files, const TextCodec& codec) {
  const std::u16string shown = PathText(file);
  std::string bytes;
  std::u16string cause;
  if (!ReadDroppedFile(file, kMaxDroppedFileBytes, files, bytes, cause)) {
    ShowImportMessage(messages, DroppedFileFailedText(kImportUnreadable, shown, cause));
    return {};
  }
  ImportedBookmarks read = ReadBookmarkFile(bytes, codec);
  bytes = std::string();
  switch (read.status) {
    case ImportedBookmarks::Status::Ok:
      break;
    case ImportedBookmarks::Status::NotBookmarkFile:
      ShowImportMessage(messages, DroppedFileFailedText(kImportUnreadable, shown, kImportNeitherFormat));
      return {};
    case ImportedBookmarks::Status::UnsupportedCharset:
      ShowImportMessage(messages,
                        DroppedFileFailedText(kImportUnreadable, shown, ImportCharsetText(read.charset)));
      return {};
    case ImportedBookmarks::Status::TooLarge:
      ShowImportMessage(messages, DroppedFileFailedText(kImportUnreadable, shown, kDroppedFileTooLarge));
      return {};
  }

  std::unordered_set<AddressEntry, EntryHash> held;
  held.reserve(static_cast<std::size_t>(list.Count()));
  for (std::int32_t i = 1; i <= list.Count(); ++i) held.insert(list.Item(i).Entry());
  std::vector<AddressEntry> adding;
  adding.reserve(read.entries.size());
  for (AddressEntry& e : read.entries) {
    if (!held.contains(e)) adding.push_back(std::move(e));
  }
  const std::size_t skipped = read.skipped + (read.entries.size() - adding.size());

  if (adding.empty()) {
    ShowImportMessage(messages, ImportNothingToAddText(shown, skipped));
    return {};
  }
  if (!AskImportQuestion(messages, ImportQuestionText(adding.size(), skipped))) return {};
  list.BeginBulk();
  for (const AddressEntry& e : adding) list.Add(e);
  list.EndBulk();
  ListChange change;
  change.added = std::move(adding);
  return change;
}

}  // namespace ostrel
