#include "app/import_command.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/import_texts.hpp"
#include "app/path_text.hpp"
#include "base/prefetch.hpp"
#include "import/bookmark_import.hpp"

namespace ostrel {
namespace {

struct TooLarge {};

// A hash of the four texts, their lengths included: two lanes that do not
// wait for each other, sixteen bytes a step.
std::uint64_t HashTexts(const AddressTexts& texts) {
  constexpr std::uint64_t kMultiplier = 0xFF51AFD7ED558CCDULL;
  const auto mix = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * kMultiplier;
    return h ^ (h >> 31);
  };
  const auto lengths = [&texts](std::size_t k) {
    return static_cast<std::uint64_t>(texts[k].size()) | (static_cast<std::uint64_t>(texts[k + 1].size()) << 32);
  };
  std::uint64_t a = mix(0x9E3779B97F4A7C15ULL, lengths(0));
  std::uint64_t b = mix(0xD6E8FEB86659FD93ULL, lengths(2));
  for (const std::u16string_view text : texts) {
    const char16_t* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, p += 8) {
      std::uint64_t w[2];
      std::memcpy(w, p, sizeof w);
      a = mix(a, w[0]);
      b = mix(b, w[1]);
    }
    if (left >= 4) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      a = mix(a, w);
      left -= 4;
      p += 4;
    }
    if (left > 0) {
      std::uint64_t w = 0;
      for (std::size_t k = 0; k < left; ++k) w |= static_cast<std::uint64_t>(p[k]) << (16 * k);
      b = mix(b, w);
    }
  }
  // Every bit of the texts reaches the low bits that pick the slot.
  std::uint64_t h = a ^ ((b << 29) | (b >> 35));
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// Keeps, of `entries`, those that neither the list nor an earlier entry
// holds with the same four texts, in their order, and returns how many it
// left out. The table holds numbers, not copies: a number below the list's
// count is a row of the list, any other an entry already kept. Each slot
// keeps the upper half of its entry's hash beside the number, so that a
// probe looks at an entry only when the halves agree. Every hash is made
// first, in one pass over the texts in their order; the table's slots,
// which lie anywhere in it, are then asked for a few entries ahead.
std::size_t KeepDistinctNew(const AddressList& list, EntryTexts& entries) {
  const auto held = static_cast<std::size_t>(list.Count());
  std::size_t size = 16;
  while (size < 2 * (held + entries.size())) size *= 2;
  constexpr std::uint64_t kFree = ~std::uint64_t{0};
  std::vector<std::uint64_t> table(size, kFree);
  const std::size_t mask = size - 1;
  // The texts where they lie: the list's rows do not change meanwhile.
  const auto texts_at = [&](std::uint64_t slot) {
    const auto number = static_cast<std::size_t>(slot & 0xFFFFFFFFu);
    return number < held ? list.Item(static_cast<std::int32_t>(number + 1)).Texts()
                         : entries[number - held];
  };
  // Finds equal texts, or takes the free slot where they go for `number`.
  const auto seen_or_take = [&](const AddressTexts& e, std::uint64_t hash, std::size_t number) {
    const std::uint64_t upper = hash & 0xFFFFFFFF00000000u;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      if (table[at] == kFree) {
        table[at] = upper | number;
        return false;
      }
      if ((table[at] & 0xFFFFFFFF00000000u) == upper && texts_at(table[at]) == e) return true;
    }
  };
  constexpr std::size_t kAhead = 8;
  std::vector<std::uint64_t> hashes(std::max(held, entries.size()));
  for (std::size_t i = 0; i < held; ++i) hashes[i] = HashTexts(list.Item(static_cast<std::int32_t>(i + 1)).Texts());
  for (std::size_t i = 0; i < held; ++i) {
    if (i + kAhead < held) PrefetchForRead(&table[static_cast<std::size_t>(hashes[i + kAhead]) & mask]);
    seen_or_take(list.Item(static_cast<std::int32_t>(i + 1)).Texts(), hashes[i], i);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) hashes[i] = HashTexts(entries[i]);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size()) PrefetchForRead(&table[static_cast<std::size_t>(hashes[i + kAhead]) & mask]);
    // Taken under the number of the place it moves to.
    if (seen_or_take(entries[i], hashes[i], held + kept)) continue;
    if (kept != i) entries.MoveEntry(i, kept);
    ++kept;
  }
  const std::size_t left_out = entries.size() - kept;
  entries.Truncate(kept);
  return left_out;
}

}  // namespace

void ShowImportMessage(MessageBoxService& messages, const std::u16string& text) {
  messages.MessageBox(Notice(text));
}

bool AskImportQuestion(MessageBoxService& messages, const std::u16string& text) {
  return messages.MessageBox(Question(text, Answer::Yes)) == Answer::Yes;
}

bool ReadDroppedFile(const std::filesystem::path& file, std::uint64_t limit, FileOps& files, std::string& bytes,
                     std::u16string& cause) {
  bytes.clear();
  if (const std::optional<std::uint64_t> size = files.FileSize(file)) {
    if (*size > limit) {
      cause = kDroppedFileTooLarge;
      return false;
    }
    // One buffer of the file's size: no copy as it arrives.
    bytes.reserve(static_cast<std::size_t>(*size));
  }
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

namespace {

// Reads the dropped file and what it holds. A file whose size is known is
// read straight into a buffer of units with room for one byte more than
// that (a file that grew since fills it, and is read again as any dropped
// file is), so that the texts of a UTF-8 bookmark file can be decoded into
// the buffer that holds its bytes.
bool ReadImportFile(const std::filesystem::path& file, std::uint64_t limit, FileOps& files, const TextCodec& codec,
                    ImportedBookmarks& read, std::u16string& cause) {
  const std::optional<std::uint64_t> size = files.FileSize(file);
  if (size && *size > limit) {
    cause = kDroppedFileTooLarge;
    return false;
  }
  if (size && *size < std::numeric_limits<std::size_t>::max() / 4) {
    const auto bytes = static_cast<std::size_t>(*size);
    FileUnits units;
    units.room = bytes / 2 + 65;
    units.units = NewUnits(units.room);
    const IoStatus status = files.ReadInto(file, reinterpret_cast<char*>(units.units.get()), bytes + 1, units.bytes);
    if (!status.ok()) {
      cause = status.error().cause;
      return false;
    }
    if (units.bytes <= bytes) {
      read = ReadBookmarkTexts(std::move(units), codec);
      return true;
    }
  }
  std::string bytes;
  if (!ReadDroppedFile(file, limit, files, bytes, cause)) return false;
  // The file's bytes are freed as soon as they are read through.
  read = ReadBookmarkTexts(std::move(bytes), codec);
  return true;
}

}  // namespace

ListChange ImportBookmarkFile(const std::filesystem::path& file, AddressList& list,
                              MessageBoxService& messages, FileOps& files, const TextCodec& codec,
                              std::uint64_t max_file_bytes) {
  const std::u16string shown = PathText(file);
  ImportedBookmarks read;
  std::u16string cause;
  if (!ReadImportFile(file, max_file_bytes, files, codec, read, cause)) {
    ShowImportMessage(messages, DroppedFileFailedText(kImportUnreadable, shown, cause));
    return {};
  }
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

  // Each entry once: what the list holds and what the file repeats are
  // left out, and counted with what the file skips.
  const std::size_t skipped = read.skipped + KeepDistinctNew(list, read.texts);
  EntryTexts& adding = read.texts;

  if (adding.empty()) {
    ShowImportMessage(messages, ImportNothingToAddText(shown, skipped));
    return {};
  }
  if (!AskImportQuestion(messages, ImportQuestionText(adding.size(), skipped))) return {};
  // All of them or, when memory runs out, none: the list re-sorts once.
  // The undo step holds the same texts, moved there without allocating.
  list.AddAll(adding);
  ListChange change;
  change.added = std::move(adding);
  return change;
}

}  // namespace ostrel
