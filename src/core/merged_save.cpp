#include "core/merged_save.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace ostrel {
namespace {

SaveAtCloseResult Saved(IoStatus written) {
  SaveAtCloseResult result;
  result.written = std::move(written);
  return result;
}

// What the first look at the file found: its stamp as it is now, or why
// it could not be read; or, by its size alone, that it is not the file read
// (`now` then holds only the size).
struct Look {
  IoStatus status;
  FileStamp now;
  bool by_size = false;
};

// The first look at the file, in the order asked: made at once, on a thread
// of its own, or at the first wait.
class FirstLookAtFile {
 public:
  FirstLookAtFile(const std::filesystem::path& file, FileOps& files, const FileStamp& read, FirstLook order)
      : file_(file), files_(files), read_(read) {
    // Another size is another content: no need to read the file to know,
    // nor to start a save that could not be put in place. The same size is
    // read whole, since a rewrite may keep it.
    if (const auto size = files_.FileSize(file_); size && *size != read_.size) {
      look_.by_size = true;
      look_.now = FileStamp{*size, 0};
      look_.status = IoStatus::Ok();
      done_.store(true, std::memory_order_release);
      return;
    }
    if (order == FirstLook::Alongside) {
      try {
        thread_ = std::thread([this] { Run(); });
        return;
      } catch (const std::system_error&) {
        // No thread to be had: the look comes first.
        order = FirstLook::BeforeTheSave;
      }
    }
    if (order == FirstLook::BeforeTheSave) Run();
  }
  // The thread is waited for on every way out, an exception of the save too:
  // it uses the file layer and the path.
  ~FirstLookAtFile() {
    if (thread_.joinable()) thread_.join();
  }
  FirstLookAtFile(const FirstLookAtFile&) = delete;
  FirstLookAtFile& operator=(const FirstLookAtFile&) = delete;

  // What the look found, once it is done: nothing before that, or when the
  // read ended in an exception (which Wait passes on).
  const Look* Found() const {
    if (!done_.load(std::memory_order_acquire)) return nullptr;
    return failure_ ? nullptr : &look_;
  }
  bool Done() const { return done_.load(std::memory_order_acquire); }

  // Waits for the look (or makes it now); an exception of its read passes on.
  const Look& Wait() {
    if (thread_.joinable()) {
      thread_.join();
    } else if (!Done()) {
      Run();
    }
    if (failure_) std::rethrow_exception(failure_);
    return look_;
  }

 private:
  void Run() {
    try {
      look_.status = ReadFileStamp(file_, files_, look_.now);
    } catch (...) {
      failure_ = std::current_exception();
    }
    done_.store(true, std::memory_order_release);
  }

  const std::filesystem::path& file_;
  FileOps& files_;
  const FileStamp& read_;
  Look look_;
  std::exception_ptr failure_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A look that finds the file of `stamp`.
bool SameStamp(const Look& look, const FileStamp& stamp) {
  return look.status && !look.by_size && look.now == stamp;
}

// A look that lets the list replace the file: the file as it was read, or
// gone (which is no sign of a delete).
bool AsRead(const Look& look, const WhatWasRead& read) {
  if (!look.status) return look.status.error().kind == IoError::Kind::NotFound;
  return !look.by_size && look.now == read.stamp;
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
  return SaveAddressFileAtClose(file, list, read, codec, files, clock,
                                files.ReadsAlongsideWrites() ? FirstLook::Alongside : FirstLook::BeforeTheSave);
}

SaveAtCloseResult SaveAddressFileAtClose(const std::filesystem::path& file, const AddressList& list,
                                         const WhatWasRead& read, const TextCodec& codec, FileOps& files,
                                         Clock& clock, FirstLook order, AddressMerge::Making making) {
  std::unique_ptr<AddressMerge> merge;
  IoError unreadable;
  SaveAtCloseResult::NotMerged why = SaveAtCloseResult::NotMerged::Unreadable;
  for (int attempt = 1; attempt <= kTheirsReadTries; ++attempt) {
    const bool last = attempt == kTheirsReadTries;
    if (attempt > 1) clock.Pause(kTheirsRetryPause);

    // Read in pieces, never held whole: in the usual case the file is as
    // this window read it, and nothing is decoded.
    FileStamp now;
    IoStatus looked;
    // The look told the change by the file's size alone: the stamp that
    // tells whether the read of its lines below saw one file is read after it.
    bool stamp_after = false;
    if (attempt == 1) {
      // The list is written while the file is looked at; it replaces the
      // file only when the look lets it, and stops as soon as the look says
      // no. A failed save counts only where the look let it replace the
      // file: otherwise the merge below writes, as it would have anyway.
      FirstLookAtFile look(file, files, read.stamp, order);
      if (!look.Done() || AsRead(look.Wait(), read)) {
        SaveGate gate;
        gate.go_on = [&] {
          const Look* found = look.Found();
          return !look.Done() || (found != nullptr && AsRead(*found, read));
        };
        gate.replace = [&] { return AsRead(look.Wait(), read); };
        bool replaced = false;
        IoStatus written = WriteAddressFileIf(file, list, codec, files, gate, replaced);
        if (AsRead(look.Wait(), read)) return Saved(std::move(written));
      }
      looked = look.Wait().status;
      now = look.Wait().now;
      stamp_after = look.Wait().by_size;
    } else {
      looked = ReadFileStamp(file, files, now);
    }
    if (IoStatus s = looked; !s) {
      if (s.error().kind == IoError::Kind::NotFound) return Saved(WriteAddressFile(file, list, codec, files));
      unreadable = s.error();
      why = SaveAtCloseResult::NotMerged::Unreadable;
      continue;
    }
    if (now == read.stamp) return Saved(WriteAddressFile(file, list, codec, files));

    if (merge == nullptr) {
      // The table of the base and the list is made while the lines are read.
      merge = std::make_unique<AddressMerge>(read.base, list, making);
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
    merge->TheirsDone();
    // Lines counted before the merge's table was made by their place alone,
    // whose texts the result takes (theirs holds such an entry more often
    // than the base and the list: rare), come from a second read of the
    // file, which must be the same file: its stamp is then the one after
    // the lines.
    bool read_again = false;
    if (const std::vector<std::size_t> wanted = merge->LinesWanted(); !wanted.empty()) {
      EntriesRead again;
      std::size_t number = 0;
      auto next = wanted.begin();
      bool same = true;
      IoStatus r = ReadAddressLines(
          file, codec, files,
          [&](std::string_view line) {
            if (next != wanted.end() && *next == number) {
              same = merge->TheirsLineAgain(number, line) && same;
              ++next;
            }
            ++number;
          },
          &again);
      if (!r) {
        if (r.error().kind == IoError::Kind::NotFound) return Saved(WriteAddressFile(file, list, codec, files));
        unreadable = r.error();
        why = SaveAtCloseResult::NotMerged::Unreadable;
        continue;
      }
      if (!same || next != wanted.end()) {
        why = SaveAtCloseResult::NotMerged::KeptChanging;
        continue;
      }
      if (stamp_after) {
        now = again.stamp;
      } else if (again.stamp != facts.stamp) {
        why = SaveAtCloseResult::NotMerged::KeptChanging;
        continue;
      }
      read_again = true;
    }
    // What merges when the stamp after the lines is theirs.
    const bool merges = (facts.ends_with_line_end || last) && facts.stamp != read.stamp &&
                        !(entries == 0 && read.base.size() > 0 && list.Count() > 0);
    if (stamp_after && !read_again && merges) {
      // The stamp after the lines is read beside the merge's save, which
      // replaces the file only once it is the stamp of the lines (as the
      // first look does beside the list's save): the close ends as if the
      // stamp came first.
      SaveAtCloseResult result;
      result.outcome = SaveAtCloseResult::Outcome::Merged;
      result.taken = merge->TakenFromTheirs();
      result.dropped = merge->DroppedFromOurs();
      FirstLookAtFile look(file, files, facts.stamp, order);
      if (!look.Done() || SameStamp(look.Wait(), facts.stamp)) {
        SaveGate gate;
        gate.go_on = [&] {
          const Look* found = look.Found();
          return !look.Done() || (found != nullptr && SameStamp(*found, facts.stamp));
        };
        gate.replace = [&] { return SameStamp(look.Wait(), facts.stamp); };
        bool replaced = false;
        result.written = WriteAddressEntriesIf(file, merge->Result(), codec, files, gate, replaced);
        if (SameStamp(look.Wait(), facts.stamp)) return result;
      }
      const Look& after = look.Wait();
      if (!after.status) {
        if (after.status.error().kind == IoError::Kind::NotFound) {
          return Saved(WriteAddressFile(file, list, codec, files));
        }
        unreadable = after.status.error();
        why = SaveAtCloseResult::NotMerged::Unreadable;
        continue;
      }
      why = SaveAtCloseResult::NotMerged::KeptChanging;
      continue;
    }
    if (stamp_after && !read_again) {
      // The file as it is after the read of its lines: the same stamp, or
      // the read may have seen part of a rewrite.
      if (IoStatus after = ReadFileStamp(file, files, now); !after) {
        if (after.error().kind == IoError::Kind::NotFound) return Saved(WriteAddressFile(file, list, codec, files));
        unreadable = after.error();
        why = SaveAtCloseResult::NotMerged::Unreadable;
        continue;
      }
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
