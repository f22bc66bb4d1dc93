/*
 * Stands between the code under test and another file layer and makes chosen calls fail. Each
 * faultable operation goes through Enter, which counts and logs the call and returns the armed
 * fault if this call is to fail; the method then reports the failure or forwards the call.
 * CreateTemp and OpenTruncate remember the path behind each handle, Write and Flush look it up,
 * and Close forgets it.
 */
#include "support/faulty_file_ops.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

namespace ostrel::testing {

const char* NameOf(FileOp op) {
  // Indexed by the enumerator's value, so the names must keep the order of FileOp; a new operation
  // needs its name at the same position.
  static const char* const kNames[] = {"IsRegularFile", "ReadAll",      "ReadPieces", "CreateIfMissing",
                                       "CreateTemp",    "OpenTruncate", "Write",      "Flush",
                                       "Close",         "Replace",      "Remove",     "List",
                                       "CreateFolder"};
  return kNames[static_cast<int>(op)];
}

FaultyFileOps& FaultyFileOps::Fail(FileOp op, Fault fault) {
  // Read before the fault is moved from. An at_call of 3 lets two calls pass first; 0 or less
  // counts as 1.
  const int calls_before = std::max(fault.at_call, 1) - 1;
  // Replaces any earlier fault of this operation and starts its counters afresh; the totals in
  // calls_ go on.
  faults_[op] = Armed{std::move(fault), calls_before, 0, 0};
  return *this;
}

int FaultyFileOps::Calls(FileOp op) const {
  const auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// None of these is ENOENT, so a fault with no errno of its own is reported as Kind::Other, not as
// a missing file.
int FaultyFileOps::UsualError(FileOp op) {
  switch (op) {
    case FileOp::Write:
      return ENOSPC;
    case FileOp::ReadAll:
    case FileOp::ReadPieces:
    case FileOp::Flush:
    case FileOp::Close:
      return EIO;
    default:
      return EACCES;
  }
}

std::u16string FaultyFileOps::CauseOf(int error) {
  const std::string text = std::strerror(error);
  return std::u16string(text.begin(), text.end());
}

// The result points into faults_ and dangles once Heal removes the entry. With at_call 2 and
// failing_calls 1, the first call lowers calls_before to 0, the second fails and the third passes
// again.
FaultyFileOps::Armed* FaultyFileOps::Enter(FileOp op, const std::filesystem::path& logged) {
  ++calls_[op];
  const auto it = faults_.find(op);
  Armed* armed = nullptr;
  if (it != faults_.end()) {
    Armed& a = it->second;
    if (a.calls_before > 0) {
      --a.calls_before;
    } else if (a.fault.failing_calls == 0 || a.failed < a.fault.failing_calls) {
      ++a.failed;
      armed = &a;
    }
  }
  // Only the file name is logged, so the log does not depend on the folder a test works in.
  Record(log_, std::string("files.") + NameOf(op) + "(" + logged.filename().string() + ")" +
                   (armed != nullptr ? " failed" : ""));
  return armed;
}

IoError FaultyFileOps::ErrorOf(const Fault& fault, FileOp op, const std::filesystem::path& path) {
  const int error = fault.error != 0 ? fault.error : UsualError(op);
  return IoError{error == ENOENT ? IoError::Kind::NotFound : IoError::Kind::Other, path,
                 fault.cause.empty() ? CauseOf(error) : fault.cause};
}

bool FaultyFileOps::IsRegularFile(const std::filesystem::path& path) {
  if (Enter(FileOp::IsRegularFile, path)) return false;
  return inner_.IsRegularFile(path);
}

IoStatus FaultyFileOps::ReadAll(const std::filesystem::path& path, std::string& out) {
  // A failed read leaves `out` untouched.
  if (Armed* a = Enter(FileOp::ReadAll, path)) return ErrorOf(a->fault, FileOp::ReadAll, path);
  return inner_.ReadAll(path, out);
}

IoStatus FaultyFileOps::ReadPieces(const std::filesystem::path& path,
                                   const std::function<void(std::string_view)>& piece) {
  const Armed* armed = Enter(FileOp::ReadPieces, path);
  std::optional<Fault> fault;
  if (armed != nullptr) fault = armed->fault;  // a copy: the test may heal during a piece
  // Fails before the inner layer is asked, so the fault is reported even if the file does not
  // exist.
  if (fault && fault->after_pieces <= 0) {
    if (fault->out_of_memory) throw std::bad_alloc();
    return ErrorOf(*fault, FileOp::ReadPieces, path);
  }

  int handed = 0;
  bool cut_off = false;
  // Empty pieces are dropped and do not count. With after_pieces 2, the third piece is withheld
  // and sets cut_off; the inner read still runs to its end, but its later pieces go nowhere.
  const auto hand = [&](std::string_view p) {
    if (cut_off || p.empty()) return;
    if (fault && handed == fault->after_pieces) {
      if (fault->out_of_memory) throw std::bad_alloc();
      cut_off = true;
      return;
    }
    ++handed;
    piece(p);
  };
  std::string carry;  // the start of a piece of piece_size_ bytes
  IoStatus read = inner_.ReadPieces(path, [&](std::string_view p) {
    if (piece_size_ == 0) return hand(p);
    // With piece_size_ 4 and inner pieces "abcdef" and "gh", the first hands over "abcd" and
    // carries "ef"; the second completes the carry and hands over "efgh".
    if (!carry.empty()) {
      const std::size_t take = std::min(piece_size_ - carry.size(), p.size());
      carry.append(p.substr(0, take));
      p.remove_prefix(take);
      if (carry.size() < piece_size_) return;
      hand(carry);
      carry.clear();
    }
    for (; p.size() >= piece_size_; p.remove_prefix(piece_size_)) hand(p.substr(0, piece_size_));
    // Copied, because the view need not stay valid after this callback returns.
    carry.assign(p);
  });
  // A real error of the inner layer takes precedence over the injected one.
  if (!read) return read;
  // The short last piece; an empty carry is ignored by hand.
  hand(carry);
  // Reached also when the file had no more than after_pieces pieces: all were handed over, yet the
  // read reports failure.
  if (fault) return ErrorOf(*fault, FileOp::ReadPieces, path);
  return IoStatus::Ok();
}

IoStatus FaultyFileOps::CreateIfMissing(const std::filesystem::path& path) {
  if (Armed* a = Enter(FileOp::CreateIfMissing, path))
    return ErrorOf(a->fault, FileOp::CreateIfMissing, path);
  return inner_.CreateIfMissing(path);
}

IoStatus FaultyFileOps::CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                                   Handle& handle) {
  if (Armed* a = Enter(FileOp::CreateTemp, target))
    return ErrorOf(a->fault, FileOp::CreateTemp,
                   target.parent_path() / (target.filename().string() + ".tmp"));
  IoStatus status = inner_.CreateTemp(target, temp, handle);
  if (status.ok()) open_[handle] = temp;
  return status;
}

IoStatus FaultyFileOps::OpenTruncate(const std::filesystem::path& path, Handle& handle) {
  if (Armed* a = Enter(FileOp::OpenTruncate, path)) return ErrorOf(a->fault, FileOp::OpenTruncate, path);
  IoStatus status = inner_.OpenTruncate(path, handle);
  if (status.ok()) open_[handle] = path;
  return status;
}

IoStatus FaultyFileOps::Write(Handle handle, std::string_view data) {
  const std::filesystem::path& path = open_[handle];
  if (Armed* a = Enter(FileOp::Write, path)) {
    // The bytes still allowed: with write_limit 10 and 7 already let through, a write of 5 passes
    // 3 and fails. The inner min keeps the unsigned subtraction from wrapping below zero.
    const std::size_t n =
        std::min(a->fault.write_limit - std::min(a->let_through, a->fault.write_limit), data.size());
    if (n > 0) {
      (void)inner_.Write(handle, data.substr(0, n));
      a->let_through += n;
      written_ += n;
      // A write that fits whole succeeds, even one that just reaches the limit; the next finds
      // nothing left and fails. Enter has already logged and counted it as failed.
      if (n == data.size()) return IoStatus::Ok();
    }
    return ErrorOf(a->fault, FileOp::Write, path);
  }
  IoStatus status = inner_.Write(handle, data);
  if (status.ok()) written_ += data.size();
  return status;
}

IoStatus FaultyFileOps::Flush(Handle handle) {
  const std::filesystem::path& path = open_[handle];
  if (Armed* a = Enter(FileOp::Flush, path)) return ErrorOf(a->fault, FileOp::Flush, path);
  return inner_.Flush(handle);
}

IoStatus FaultyFileOps::Close(Handle handle) {
  // A copy, since the entry is erased on the next line and the log and the error still need the
  // path.
  const std::filesystem::path path = open_[handle];
  open_.erase(handle);
  const Armed* armed = Enter(FileOp::Close, path);
  IoStatus closed = inner_.Close(handle);
  if (armed != nullptr) return ErrorOf(armed->fault, FileOp::Close, path);
  return closed;
}

IoStatus FaultyFileOps::Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Logged and reported under the destination; on failure `from` stays where it was.
  if (Armed* a = Enter(FileOp::Replace, to)) return ErrorOf(a->fault, FileOp::Replace, to);
  return inner_.Replace(from, to);
}

IoStatus FaultyFileOps::Remove(const std::filesystem::path& path) {
  if (Armed* a = Enter(FileOp::Remove, path)) return ErrorOf(a->fault, FileOp::Remove, path);
  return inner_.Remove(path);
}

IoStatus FaultyFileOps::CreateFolder(const std::filesystem::path& path) {
  if (Armed* a = Enter(FileOp::CreateFolder, path)) return ErrorOf(a->fault, FileOp::CreateFolder, path);
  return inner_.CreateFolder(path);
}

std::vector<std::filesystem::path> FaultyFileOps::List(const std::filesystem::path& dir) {
  // To the caller this looks like an empty folder; only the log tells them apart.
  if (Enter(FileOp::List, dir)) return {};
  return inner_.List(dir);
}

}  // namespace ostrel::testing
