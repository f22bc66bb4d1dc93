#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#include "core/ports/file_ops.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

// The system's file layer with chosen steps made to fail, for proving that
// no failure during a save can harm the old file. A failing write first
// writes `write_limit` bytes, as a full disk does. A failure reports what
// the system's layer would: the path it was working on (the open file's
// path for Write, Flush and Close) and the system's text for the error.
class FailingFileOps : public FileOps {
 public:
  enum class Step {
    None,
    ReadAll,
    CreateIfMissing,
    CreateTemp,
    OpenTruncate,
    Write,
    Flush,
    Close,
    Replace,
    Remove,
    List,
    kCount
  };

  // `error` is the errno the failure reports; 0 takes the step's usual one.
  explicit FailingFileOps(Step step = Step::None, std::size_t write_limit = 0, int error = 0)
      : write_limit_(write_limit) {
    AlsoFail(step, error);
  }

  // Makes one more step fail, e.g. the clean-up after a failed write.
  FailingFileOps& AlsoFail(Step step, int error = 0) {
    if (step != Step::None) errors_[step] = error != 0 ? error : UsualError(step);
    return *this;
  }

  // From now on nothing fails.
  void Heal() { errors_.clear(); }

  int calls(Step step) const { return calls_[static_cast<int>(step)]; }
  // What the failing write let through before it failed.
  std::size_t bytes_written() const { return written_; }

  static int UsualError(Step step) {
    switch (step) {
      case Step::Write:
        return ENOSPC;
      case Step::ReadAll:
      case Step::Flush:
      case Step::Close:
        return EIO;
      default:
        return EACCES;
    }
  }
  // The cause the system's layer gives for `error`.
  static std::u16string CauseOf(int error) {
    const std::string text = std::strerror(error);
    return std::u16string(text.begin(), text.end());
  }

  bool IsRegularFile(const std::filesystem::path& p) override { return real().IsRegularFile(p); }
  IoStatus ReadAll(const std::filesystem::path& p, std::string& out) override {
    if (const int e = Fails(Step::ReadAll)) return Error(p, e);
    return real().ReadAll(p, out);
  }
  IoStatus CreateIfMissing(const std::filesystem::path& p) override {
    if (const int e = Fails(Step::CreateIfMissing)) return Error(p, e);
    return real().CreateIfMissing(p);
  }
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp, Handle& h) override {
    if (const int e = Fails(Step::CreateTemp))
      return Error(target.parent_path() / (target.filename().string() + ".tmp"), e);
    IoStatus s = real().CreateTemp(target, temp, h);
    if (s) open_[h] = temp;
    return s;
  }
  IoStatus OpenTruncate(const std::filesystem::path& p, Handle& h) override {
    if (const int e = Fails(Step::OpenTruncate)) return Error(p, e);
    IoStatus s = real().OpenTruncate(p, h);
    if (s) open_[h] = p;
    return s;
  }
  IoStatus Write(Handle h, std::string_view data) override {
    if (const int e = Fails(Step::Write)) {
      if (written_ < write_limit_) {
        const auto n = std::min(write_limit_ - written_, data.size());
        (void)real().Write(h, data.substr(0, n));
        written_ += n;
        if (n == data.size()) return IoStatus::Ok();
      }
      return Error(open_[h], e);
    }
    written_ += data.size();
    return real().Write(h, data);
  }
  IoStatus Flush(Handle h) override {
    if (const int e = Fails(Step::Flush)) return Error(open_[h], e);
    return real().Flush(h);
  }
  IoStatus Close(Handle h) override {
    // A failed close still releases the descriptor, as on POSIX.
    const IoStatus s = real().Close(h);
    const auto path = open_[h];
    open_.erase(h);
    if (const int e = Fails(Step::Close)) return Error(path, e);
    return s;
  }
  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (const int e = Fails(Step::Replace)) return Error(to, e);
    return real().Replace(from, to);
  }
  IoStatus Remove(const std::filesystem::path& p) override {
    if (const int e = Fails(Step::Remove)) return Error(p, e);
    return real().Remove(p);
  }
  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override {
    if (Fails(Step::List)) return {};  // as the system's layer answers for a directory it cannot open
    return real().List(dir);
  }

 private:
  static FileOps& real() { return SystemFileOps(); }
  // Counts the call; the errno to fail with, or 0.
  int Fails(Step step) {
    ++calls_[static_cast<int>(step)];
    const auto it = errors_.find(step);
    return it == errors_.end() ? 0 : it->second;
  }
  static IoStatus Error(const std::filesystem::path& p, int error) {
    IoError e;
    e.kind = error == ENOENT ? IoError::Kind::NotFound : IoError::Kind::Other;
    e.path = p;
    e.cause = CauseOf(error);
    return e;
  }

  std::map<Step, int> errors_;
  std::size_t write_limit_;
  std::size_t written_ = 0;
  int calls_[static_cast<int>(Step::kCount)] = {};
  std::map<Handle, std::filesystem::path> open_;
};

}  // namespace ostrel::testing
