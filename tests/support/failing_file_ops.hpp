#pragma once

#include <cerrno>
#include <string>

#include "platform/file_ops.hpp"

namespace ostrel::testing {

// The system's file layer with one chosen step made to fail, for proving
// that no failure during a save can harm the old file. A failing write
// first writes `write_limit` bytes, as a full disk does.
class FailingFileOps : public FileOps {
 public:
  enum class Step { None, ReadAll, CreateIfMissing, CreateTemp, OpenTruncate, Write, Flush, Close, Replace };

  explicit FailingFileOps(Step step = Step::None, std::size_t write_limit = 0)
      : step_(step), write_limit_(write_limit) {}

  int calls(Step step) const { return calls_[static_cast<int>(step)]; }

  bool IsRegularFile(const std::filesystem::path& p) override { return real().IsRegularFile(p); }
  IoStatus ReadAll(const std::filesystem::path& p, std::string& out) override {
    if (Fails(Step::ReadAll)) return Error(p);
    return real().ReadAll(p, out);
  }
  IoStatus CreateIfMissing(const std::filesystem::path& p) override {
    if (Fails(Step::CreateIfMissing)) return Error(p);
    return real().CreateIfMissing(p);
  }
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp, Handle& h) override {
    if (Fails(Step::CreateTemp)) return Error(target);
    return real().CreateTemp(target, temp, h);
  }
  IoStatus OpenTruncate(const std::filesystem::path& p, Handle& h) override {
    if (Fails(Step::OpenTruncate)) return Error(p);
    return real().OpenTruncate(p, h);
  }
  IoStatus Write(Handle h, std::string_view data) override {
    if (Fails(Step::Write)) {
      const auto written = written_;
      if (written < write_limit_) {
        const auto n = std::min(write_limit_ - written, data.size());
        (void)real().Write(h, data.substr(0, n));
        written_ += n;
        if (n == data.size()) return IoStatus::Ok();
      }
      return Error("", ENOSPC);
    }
    written_ += data.size();
    return real().Write(h, data);
  }
  IoStatus Flush(Handle h) override {
    if (Fails(Step::Flush)) return Error("", EIO);
    return real().Flush(h);
  }
  IoStatus Close(Handle h) override {
    const IoStatus s = real().Close(h);
    if (Fails(Step::Close)) return Error("", EIO);
    return s;
  }
  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (Fails(Step::Replace)) return Error(to, EACCES);
    return real().Replace(from, to);
  }
  IoStatus Remove(const std::filesystem::path& p) override { return real().Remove(p); }
  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override { return real().List(dir); }

 private:
  static FileOps& real() { return SystemFileOps(); }
  bool Fails(Step step) {
    ++calls_[static_cast<int>(step)];
    return step == step_;
  }
  static IoStatus Error(const std::filesystem::path& p, int code = EIO) {
    IoError e;
    e.path = p;
    e.cause = code == ENOSPC ? u"No space left on device" : code == EACCES ? u"Permission denied" : u"I/O error";
    return e;
  }

  Step step_;
  std::size_t write_limit_;
  std::size_t written_ = 0;
  int calls_[9] = {};
};

}  // namespace ostrel::testing
