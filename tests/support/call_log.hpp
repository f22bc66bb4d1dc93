#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::testing {

// The program's texts as UTF-8, for readable logs and failure messages. A
// lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// One ordered record of the calls that several fakes receive, so that a test
// can check the order across ports (settings saved before the file is
// written, and so on). Each entry reads like "settings.Save(Tamsarin,Window,Top,100)".
class CallLog {
 public:
  // Logs the call; a trap set for it then springs.
  void Add(std::string entry);
  // The next call logged that starts with `prefix` runs `spring` once, after
  // it is logged and before the fake does anything: a port that fails (a
  // `spring` that throws) at that call.
  void Trap(std::string prefix, std::function<void()> spring);
  // Whether a trap has sprung since it was set.
  bool Sprung() const { return sprung_; }
  const std::vector<std::string>& entries() const { return entries_; }
  // The entries that start with `prefix`, in order.
  std::vector<std::string> Starting(std::string_view prefix) const;
  // The entries that start with any of the prefixes, in order.
  std::vector<std::string> Starting(std::initializer_list<std::string_view> prefixes) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
  std::string trap_prefix_;
  std::function<void()> spring_;
  bool sprung_ = false;
};

// Adds to the log when there is one; fakes may run without a log.
inline void Record(CallLog* log, std::string entry) {
  if (log != nullptr) log->Add(std::move(entry));
}

}  // namespace ostrel::testing
