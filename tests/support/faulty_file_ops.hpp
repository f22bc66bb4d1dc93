#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "core/ports/file_ops.hpp"
#include "support/call_log.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

enum class FileOp {
  IsRegularFile,
  ReadAll,
  ReadPieces,
  CreateIfMissing,
  CreateTemp,
  OpenTruncate,
  Write,
  Flush,
  Close,
  Replace,
  Remove,
  List,
  CreateFolder
};
const char* NameOf(FileOp op);

// How a chosen operation fails.
struct Fault {
  // The errno the failure reports; 0 takes the operation's usual one
  // (UsualError). ENOENT reports the file as missing.
  int error = 0;
  // The cause reported; empty takes the system's text for the errno.
  std::u16string cause = {};
  // The first call that fails, counted from when the fault is set (1: the
  // next call); every later call fails too, unless `failing_calls` says how
  // many fail (a read that fails once and then works again).
  int at_call = 1;
  int failing_calls = 0;
  // Write: the failing writes first let this many bytes through in all, as
  // a disk that fills up does, and fail only once they reach it.
  std::size_t write_limit = 0;
  // ReadPieces: the failing read first hands over this many pieces.
  int after_pieces = 0;
  // ReadPieces: the failing read throws std::bad_alloc where it would fail,
  // as an allocation that fails in the middle of a read does.
  bool out_of_memory = false;
};

// A file layer over another one (the system's, usually) that logs each call
// as "files.Op(file name)" and fails the operations a test chooses, to prove
// that no failure loses data. Every operation, ReadPieces included, goes to
// the inner layer, so a read runs the inner layer's own streaming read.
//
// A failure reports what the system's layer would: the path it was working
// on (a temporary file's for CreateTemp, the open file's for Write, Flush
// and Close) and the cause. A failed operation does not reach the inner
// layer, except Close, which still releases the handle (as a failed close
// does on POSIX), a Write with bytes let through, and a ReadPieces that
// hands over pieces first. IsRegularFile fails by answering false, List by
// answering nothing.
class FaultyFileOps : public FileOps {
 public:
  explicit FaultyFileOps(FileOps& inner = SystemFileOps(), CallLog* log = nullptr)
      : inner_(inner), log_(log) {}

  FaultyFileOps& Fail(FileOp op, Fault fault = {});
  void Heal(FileOp op) { faults_.erase(op); }
  // From now on nothing fails.
  void Heal() { faults_.clear(); }

  // ReadPieces hands the file over in pieces of exactly `size` bytes (the
  // last one shorter), wherever the inner layer cuts it; 0 hands over the
  // inner layer's pieces as they come.
  void CutReadsInto(std::size_t size) { piece_size_ = size; }

  int Calls(FileOp op) const;
  // The bytes that reached the inner layer through Write.
  std::size_t BytesWritten() const { return written_; }

  static int UsualError(FileOp op);
  // The cause the system's layer gives for `error`.
  static std::u16string CauseOf(int error);

  bool IsRegularFile(const std::filesystem::path& path) override;
  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override;
  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override;
  IoStatus CreateIfMissing(const std::filesystem::path& path) override;
  // Passed on untouched (and not logged), so that a save through this layer
  // follows links and refuses read-only files as the inner layer does, and
  // files are told apart as it tells them.
  IoStatus FinalPath(const std::filesystem::path& path, std::filesystem::path& final_path) override {
    return inner_.FinalPath(path, final_path);
  }
  IoStatus CheckWritable(const std::filesystem::path& path) override { return inner_.CheckWritable(path); }
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
    return inner_.SameFile(a, b);
  }
  bool Identity(const std::filesystem::path& path, std::string& key) override {
    return inner_.Identity(path, key);
  }
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                      Handle& handle) override;
  IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) override;
  IoStatus Write(Handle handle, std::string_view data) override;
  IoStatus Flush(Handle handle) override;
  IoStatus Close(Handle handle) override;
  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus Remove(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override;
  IoStatus CreateFolder(const std::filesystem::path& path) override;

 private:
  struct Armed {
    Fault fault;
    int calls_before = 0;         // calls that still pass
    std::size_t let_through = 0;  // Write: bytes the failing writes let through so far
    int failed = 0;               // calls failed so far
  };
  // Counts the call and logs it as made on `logged`; the armed fault when
  // this call fails.
  Armed* Enter(FileOp op, const std::filesystem::path& logged);
  static IoError ErrorOf(const Fault& fault, FileOp op, const std::filesystem::path& path);

  FileOps& inner_;
  CallLog* log_;
  std::map<FileOp, Armed> faults_;
  std::map<FileOp, int> calls_;
  std::map<Handle, std::filesystem::path> open_;  // handle -> path, for the log and the errors
  std::size_t piece_size_ = 0;
  std::size_t written_ = 0;
};

}  // namespace ostrel::testing
