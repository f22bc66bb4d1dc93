#pragma once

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
  CreateIfMissing,
  CreateTemp,
  OpenTruncate,
  Write,
  Flush,
  Close,
  Replace,
  Remove,
  List
};

// A file layer over another one (the system's, usually) that logs each call
// as "files.Op(file name)" and fails the operations a test chooses. A failed
// operation does not reach the inner layer, except Close, which still
// releases the handle (as a failed close does on POSIX).
class FaultyFileOps final : public FileOps {
 public:
  explicit FaultyFileOps(FileOps& inner = SystemFileOps(), CallLog* log = nullptr)
      : inner_(inner), log_(log) {}

  // After `skip` more calls of `op` pass, every later call of it fails with
  // this cause. IsRegularFile then answers false and List nothing.
  void Fail(FileOp op, std::u16string cause = u"ディスクに空き領域がありません。",
            IoError::Kind kind = IoError::Kind::Other, int skip = 0);
  void Heal(FileOp op) { faults_.erase(op); }
  int Calls(FileOp op) const;

  bool IsRegularFile(const std::filesystem::path& path) override;
  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override;
  IoStatus CreateIfMissing(const std::filesystem::path& path) override;
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                      Handle& handle) override;
  IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) override;
  IoStatus Write(Handle handle, std::string_view data) override;
  IoStatus Flush(Handle handle) override;
  IoStatus Close(Handle handle) override;
  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  IoStatus Remove(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override;

 private:
  struct Fault {
    std::u16string cause;
    IoError::Kind kind;
    int skip;
  };
  // Counts the call and logs it; returns the failure when this call fails.
  std::optional<IoError> Enter(FileOp op, const char* name, const std::filesystem::path& path);

  FileOps& inner_;
  CallLog* log_;
  std::map<FileOp, Fault> faults_;
  std::map<FileOp, int> calls_;
  std::map<Handle, std::filesystem::path> open_;  // handle -> path, for the log
};

}  // namespace ostrel::testing
