#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_list.hpp"
#include "core/entry_hash.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/io_status.hpp"
#include "core/ports/text_codec.hpp"

// Address.adr: one entry a line, Name,URL,Category,Comment in the code page,
// CR LF after each line. An entry that this classic line cannot carry is
// written as an escaped line that starts with the bytes 0x81 '%'. The exact
// grammar of both forms, which entries are escaped, how invalid bytes are
// kept and why a classic line never reads as an escaped one:
// docs/file-format.md.

namespace ostrel {

inline constexpr std::u16string_view kAddressFileName = u"Address.adr";

// Address.adr in `directory` (the program hands in its own directory).
std::filesystem::path AddressFilePath(const std::filesystem::path& directory);

// What the file held when it was read: its size and a checksum of its bytes,
// so that a later close can tell whether someone else changed it since.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(std::string_view bytes);
// The stamp of the file as it is now, read in pieces (the file is never
// held whole).
IoStatus ReadFileStamp(const std::filesystem::path& path, FileOps& files, FileStamp& stamp);

// The file's bytes for the list's rows, in the list's order.
std::string EncodeAddressFile(const AddressList& list, const TextCodec& codec);
// Adds the rows of the file's bytes to the list (in one bulk fill).
void DecodeAddressFile(std::string_view bytes, AddressList& list, const TextCodec& codec);

// The largest Address.adr a read takes, whatever the memory: 512 MiB, about
// three million entries, which need some 2.5 GB of memory once read.
inline constexpr std::uint64_t kAddressFileMaxBytes = std::uint64_t{512} << 20;
// Memory a read needs per byte of the file, about (the texts in UTF-16 and
// the rows: measured at 3 to 4 for real files); a program compares a file
// with what its memory allows by this.
inline constexpr std::uint64_t kMemoryPerAddressFileByte = 5;

// The largest file a read may take with `available_memory` bytes of memory
// left: what that memory holds, and kAddressFileMaxBytes at most.
inline std::uint64_t AddressFileLimit(std::uint64_t available_memory) {
  const std::uint64_t holds = available_memory / kMemoryPerAddressFileByte;
  return holds < kAddressFileMaxBytes ? holds : kAddressFileMaxBytes;
}

// Fills the list from the file, creating an empty file first when there is
// none. A file that exists but cannot be read leaves the list as it was and
// reports why. A file larger than `max_bytes` is not read (it is refused
// by its size before the read, or as soon as the read passes the limit):
// an IoError of kind TooLarge with the size. `stamp`, if given, receives
// what was read. `line_keys`, if given, receives the AddressLineKey of each
// row added, in the order of the file's lines (the order of their Serial).
IoStatus ReadAddressFile(const std::filesystem::path& path, AddressList& list, const TextCodec& codec,
                         FileOps& files, FileStamp* stamp = nullptr,
                         std::uint64_t max_bytes = kAddressFileMaxBytes,
                         std::vector<EntryHash>* line_keys = nullptr);

// The line the program writes for an entry, without its line end: the
// classic line where it reads back as the same four texts, else the escaped
// line.
void AppendAddressLine(const AddressTexts& entry, const TextCodec& codec, std::string& out);

// The hash of the line the program writes for an entry (AppendAddressLine):
// a key of the entry that equals the hash of its line as the file holds it
// (HashBytes) whenever the file holds it in that line. A reader gets it
// from the bytes it reads without encoding, unless the file holds the entry
// in another form (written by another program, a character in its other
// code, a line with fewer than three commas).
EntryHash AddressLineKey(const AddressTexts& entry, const TextCodec& codec);

// Replaces the file's content with the list's rows, safely: a failure at any
// step, or an exception while the rows are encoded (which passes on), leaves
// the old file as it was; a failure is reported. `written`, if given,
// receives the stamp of what was written when the save succeeds.
IoStatus WriteAddressFile(const std::filesystem::path& path, const AddressList& list, const TextCodec& codec,
                          FileOps& files, FileStamp* written = nullptr);

// What a save that may turn out not to be wanted asks as it goes: `go_on`
// before each piece it writes (false stops it), `replace` once the new
// content is written whole, before it is flushed and put in place (false
// drops it). A save stopped or dropped leaves the old file as it was and
// no temporary file behind.
struct SaveGate {
  std::function<bool()> go_on;
  std::function<bool()> replace;
};

// WriteAddressFile through `gate`: `replaced` tells whether the list
// replaced the file. A stopped or dropped save is no failure (Ok, and
// `replaced` false); a failure before the question never asks it.
IoStatus WriteAddressFileIf(const std::filesystem::path& path, const AddressList& list, const TextCodec& codec,
                            FileOps& files, const SaveGate& gate, bool& replaced);

// The four texts of one line of the file, as views that are valid only
// while the callback that receives them runs.
using EntryFields = AddressTexts;
using EntryFieldsSink = std::function<void(const EntryFields&)>;

// What ReadAddressEntries saw of the file besides its entries.
struct EntriesRead {
  FileStamp stamp;
  // False when the last line has no line end: the file may still be being
  // written (this program ends every line it writes).
  bool ends_with_line_end = true;
};

// Reads the file's entries, handing each to `each` as it is decoded: neither
// the file's bytes nor its entries are held. A missing file is an IoError
// of kind NotFound; a failure part way is reported after the entries before
// it. `facts`, if given, receives what was read when the read succeeds.
IoStatus ReadAddressEntries(const std::filesystem::path& path, const TextCodec& codec, FileOps& files,
                            const EntryFieldsSink& each, EntriesRead* facts = nullptr);

// The same for a file's bytes that are held already (a file dropped onto
// the list): each entry handed to `each` as it is decoded, none held.
void DecodeAddressEntries(std::string_view bytes, const TextCodec& codec, const EntryFieldsSink& each);

// Reads the file's lines (not empty, without their line ends) as bytes,
// handing each to `each`, as ReadAddressEntries hands over entries; the
// views are valid only while the callback runs.
IoStatus ReadAddressLines(const std::filesystem::path& path, const TextCodec& codec, FileOps& files,
                          const std::function<void(std::string_view)>& each, EntriesRead* facts = nullptr);

// The four texts of single lines of the file (as ReadAddressLines hands them
// over), decoded as a read decodes them.
class AddressLineDecoder {
 public:
  explicit AddressLineDecoder(const TextCodec& codec) : codec_(codec) {}
  // The texts, as views valid until the next call.
  EntryFields Decode(std::string_view line);

 private:
  const TextCodec& codec_;
  std::u16string text_;
  std::array<std::u16string, 4> unescaped_;
};

// WriteAddressFile for entries that `next` hands over one at a time, in the
// order of the file's lines (their texts, valid until the next call), and
// false after the last.
IoStatus WriteAddressEntries(const std::filesystem::path& path, const std::function<bool(AddressTexts&)>& next,
                             const TextCodec& codec, FileOps& files, FileStamp* written = nullptr);
// WriteAddressEntries through `gate`, as WriteAddressFileIf.
IoStatus WriteAddressEntriesIf(const std::filesystem::path& path, const std::function<bool(AddressTexts&)>& next,
                               const TextCodec& codec, FileOps& files, const SaveGate& gate, bool& replaced);

}  // namespace ostrel
