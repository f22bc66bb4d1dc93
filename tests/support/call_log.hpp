#pragma once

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
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  // The entries that start with `prefix`, in order.
  std::vector<std::string> Starting(std::string_view prefix) const;
  // The entries that start with any of the prefixes, in order.
  std::vector<std::string> Starting(std::initializer_list<std::string_view> prefixes) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

// Adds to the log when there is one; fakes may run without a log.
inline void Record(CallLog* log, std::string entry) {
  if (log != nullptr) log->Add(std::move(entry));
}

}  // namespace ostrel::testing
