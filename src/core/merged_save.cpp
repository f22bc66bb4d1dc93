#include "core/merged_save.hpp"

#include <cstdio>
#include <memory>
#include <string>

namespace ostrel {
namespace {

SaveAtCloseResult Saved(IoStatus written) {
  SaveAtCloseResult result;
  result.written = std::move(written);
  return result;
}

}  // namespace

std::filesystem::path ConflictCopyPath(const std::filesystem::path& file, const LocalTime& when, int number) {
  char moment[48];
  std::snprintf(moment, sizeof moment, " (%04d-%02d-%02d %02d%02d%02d", when.year, when.month, when.day, when.hour,
                when.minute, when.second);
  std::string suffix = moment;
  if (number > 1) {
    suffix += '-';
    suffix += std::to_string(number);
  }
  suffix += ")";
  std::filesystem::path::string_type name = file.stem().native();
  name += std::filesystem::path(suffix).native();
  name += file.extension().native();
  return file.parent_path() / name;
}

SaveAtCloseResult SaveAddressFileAtClose(const std::filesystem::path& file, const AddressList& list,
                                         const WhatWasRead& read, const TextCodec& codec, FileOps& files,
                                         Clock& clock) {
  std::unique_ptr<AddressMerge> merge;
  IoError unreadable;
  SaveAtCloseResult::NotMerged why = SaveAtCloseResult::NotMerged::Unreadable;
  for (int attempt = 1; attempt <= kTheirsReadTries; ++attempt) {
    const bool last = attempt == kTheirsReadTries;
    if (attempt > 1) clock.Pause(kTheirsRetryPause);

    // Read in pieces, never held whole: in the usual case the file is as
    // this window read it, and nothing is decoded.
    FileStamp now;
    if (IoStatus s = ReadFileStamp(file, files, now); !s) {
      if (s.error().kind == IoError::Kind::NotFound) return Saved(WriteAddressFile(file, list, codec, files));
      unreadable = s.error();
      why = SaveAtCloseResult::NotMerged::Unreadable;
      continue;
    }
    if (now == read.stamp) return Saved(WriteAddressFile(file, list, codec, files));

    if (merge == nullptr) {
      merge = std::make_unique<AddressMerge>(read.base, list);
    } else {
      merge->ClearTheirs();
    }
    EntriesRead facts;
    std::size_t entries = 0;
    // With keys of the lines the program writes, most lines are known by
    // their bytes and never decoded.
    IoStatus s = read.base.codec() == &codec ? ReadAddressLines(
                                                   file, codec, files,
                                                   [&](std::string_view line) {
                                                     merge->AddTheirsLine(line);
                                                     ++entries;
                                                   },
                                                   &facts)
                                             : ReadAddressEntries(
                                                   file, codec, files,
                                                   [&](const EntryFields& fields) {
                                                     merge->AddTheirs(fields);
                                                     ++entries;
                                                   },
                                                   &facts);
    if (!s) {
      if (s.error().kind == IoError::Kind::NotFound) return Saved(WriteAddressFile(file, list, codec, files));
      unreadable = s.error();
      why = SaveAtCloseResult::NotMerged::Unreadable;
      continue;
    }
    // Another stamp than a moment ago: someone writes the file right now.
    // A last line without its line end: the same, or a file cut short.
    if (facts.stamp != now || (!facts.ends_with_line_end && !last)) {
      why = SaveAtCloseResult::NotMerged::KeptChanging;
      continue;
    }
    if (facts.stamp == read.stamp) return Saved(WriteAddressFile(file, list, codec, files));
    if (entries == 0 && read.base.size() > 0 && list.Count() > 0) {
      why = SaveAtCloseResult::NotMerged::Emptied;
      continue;
    }

    SaveAtCloseResult result;
    result.outcome = SaveAtCloseResult::Outcome::Merged;
    result.taken = merge->TakenFromTheirs();
    result.dropped = merge->DroppedFromOurs();
    result.written = WriteAddressEntries(file, merge->Result(), codec, files);
    return result;
  }
  merge.reset();

  // Never over anything: a copy of an earlier close in the same second
  // stays as it is.
  SaveAtCloseResult result;
  result.outcome = SaveAtCloseResult::Outcome::ConflictCopy;
  result.why = why;
  result.unreadable = unreadable;
  const LocalTime when = clock.Now();
  int number = 1;
  do {
    result.copy = ConflictCopyPath(file, when, number++);
  } while (files.IsRegularFile(result.copy) && number < 1000);
  result.written = WriteAddressFile(result.copy, list, codec, files);
  return result;
}

}  // namespace ostrel
