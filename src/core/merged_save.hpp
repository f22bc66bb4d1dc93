#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/address_merge.hpp"
#include "core/ports/clock.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/io_status.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// What a window read of the address file at its start: the file's stamp
// and the hashes of its entries.
struct WhatWasRead {
  FileStamp stamp;
  MergeBase base;
};

// How often the close tries to read a file that cannot be read whole (a
// lock, a read error, a file that changes while it is read), and how long it
// waits between two tries.
inline constexpr int kTheirsReadTries = 5;
inline constexpr std::chrono::milliseconds kTheirsRetryPause{200};

struct SaveAtCloseResult {
  enum class Outcome {
    Saved,         // the file was as read (or gone): the list replaced it
    Merged,        // someone else changed it: the merge replaced it
    ConflictCopy,  // it could not be read whole: the list went to `copy` beside it
  };
  Outcome outcome = Outcome::Saved;
  // The write of the address file, or of the copy for ConflictCopy.
  IoStatus written;
  // ConflictCopy: why the file was not merged, at the last try: it could
  // not be read (`unreadable` says why), it changed while it was read, or
  // it was empty.
  enum class NotMerged { Unreadable, KeptChanging, Emptied };
  NotMerged why = NotMerged::Unreadable;
  IoError unreadable;
  std::filesystem::path copy;
  // Merged: entries the result took from the file that the list did not
  // have, and rows of the list that it left out.
  std::size_t taken = 0;
  std::size_t dropped = 0;
};

// The close's save of the address file. The file as it is now is compared
// with what was read: unchanged, or missing (which is no sign of a delete),
// it is replaced by the list. Changed, it is read again, as entries, and
// replaced by the three-way merge of what was read, the list and the file
// (AddressMerge), in the list's order. A file that cannot be read whole,
// after kTheirsReadTries tries, is left as it is and the list is written to
// ConflictCopyPath beside it instead. So is a file emptied by someone else
// while the window read entries: a sync service may hold an empty file in
// place of one it is still fetching, and the merge would take that for a
// delete of every entry. Nothing of the list and nothing of the file is
// lost in any case; a failed write is reported, as WriteAddressFile does.
//
// The first look at the file (its stamp, read whole) runs beside the save of
// the list that it decides, when the file layer allows it (ReadsAlongside-
// Writes): the list is written to the temporary file meanwhile, which
// replaces the file only once the look found it as it was read (or gone),
// and is dropped, as soon as the look knows, when it did not. So the
// close takes about as long as the save alone, and ends as if the look came
// first: never a rename over a file changed before the look, never a lost
// entry on any failure of either side.
SaveAtCloseResult SaveAddressFileAtClose(const std::filesystem::path& file, const AddressList& list,
                                         const WhatWasRead& read, const TextCodec& codec, FileOps& files,
                                         Clock& clock);

// When the first look at the file reads it, beside the save it decides (a
// file whose size is not the one read needs no read: it is told at once,
// and no save is started).
enum class FirstLook {
  BeforeTheSave,    // first; the save only when it found the file as read
  AfterTheWriting,  // once the new content is written, before it is put in place
  Alongside,        // on a thread of its own, while the save writes
};
// The same with the order given (the one above: Alongside when the file
// layer allows it, else BeforeTheSave). A thread that cannot be started
// makes Alongside BeforeTheSave. `making` is when the merge makes its table
// of the base and the list (the one above: Alongside, while the file's
// lines are read).
SaveAtCloseResult SaveAddressFileAtClose(const std::filesystem::path& file, const AddressList& list,
                                         const WhatWasRead& read, const TextCodec& codec, FileOps& files,
                                         Clock& clock, FirstLook order,
                                         AddressMerge::Making making = AddressMerge::Making::Alongside);

// The copy's name beside `file`: its stem, a blank and the date and time in
// parentheses, then its extension: "Address (2026-12-20 153000).adr" (no
// colon, which Windows does not allow in a name). `number` above 1 tells two
// copies of one second apart: "Address (2026-12-20 153000-2).adr".
std::filesystem::path ConflictCopyPath(const std::filesystem::path& file, const LocalTime& when, int number = 1);

}  // namespace ostrel
