/*
 * Turns UTF-16 text into readable UTF-8 and keeps the ordered log that the fakes write to. Add
 * stores each entry and then checks it against the one trap that can be set, while Starting picks
 * entries out by prefix for a test to compare.
 */
#include "support/call_log.hpp"

#include "core/ports/text_codec.hpp"

namespace ostrel::testing {

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A pair takes two units, so the index moves once more here. U+1F600 then leaves the last
    // branch below as F0 9F 98 80.
    if (StartsSurrogatePair(text, i)) {
      c = CodePointOfPair(text[i], text[i + 1]);
      ++i;
    } else if (IsSurrogate(text[i])) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void CallLog::Add(std::string entry) {
  entries_.push_back(std::move(entry));
  if (!spring_ || std::string_view(entries_.back()).substr(0, trap_prefix_.size()) != trap_prefix_) return;
  // The spring is taken out and the trap disarmed before the call, so a spring that logs cannot
  // set itself off again, and one that throws leaves no trap behind.
  const std::function<void()> spring = std::move(spring_);
  spring_ = nullptr;
  sprung_ = true;
  spring();
}

// A new trap replaces one still waiting; there is no queue.
void CallLog::Trap(std::string prefix, std::function<void()> spring) {
  trap_prefix_ = std::move(prefix);
  spring_ = std::move(spring);
  sprung_ = false;
}

std::vector<std::string> CallLog::Starting(std::string_view prefix) const { return Starting({prefix}); }

std::vector<std::string> CallLog::Starting(std::initializer_list<std::string_view> prefixes) const {
  std::vector<std::string> out;
  for (const std::string& entry : entries_) {
    for (std::string_view prefix : prefixes) {
      if (std::string_view(entry).substr(0, prefix.size()) == prefix) {
        out.push_back(entry);
        // An entry that matches several prefixes is listed once.
        break;
      }
    }
  }
  return out;
}

}  // namespace ostrel::testing
