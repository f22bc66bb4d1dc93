#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The outcome of a change to the settings store. Missing is an outcome of
// its own (deleting a section that was never written), apart from failures.
enum class SettingsOutcome { Ok, Missing, Failed };

struct [[nodiscard]] SettingsStatus {
  SettingsOutcome outcome = SettingsOutcome::Ok;
  std::u16string cause;  // the system's description when outcome is Failed

  bool ok() const { return outcome == SettingsOutcome::Ok; }
};

// The per-user store of named text values, addressed by application,
// section and key. Values are read afresh at every Get; nothing is cached.
//
// Contract (every adapter runs the same test suite): what was saved is what
// the next Get returns, also in a later run; texts come back unchanged,
// blanks, quotes and the empty text included; after a section is deleted
// every Get in it returns its default; deleting a missing section reports
// Missing and changes nothing.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or `fallback` when the section or key is missing or the
  // store cannot be read.
  virtual std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                             std::u16string_view fallback) = 0;
  // Creates the section if needed and replaces the key's value.
  virtual SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                              std::u16string_view text) = 0;
  // Removes the section with all its keys.
  virtual SettingsStatus DeleteSection(std::u16string_view app, std::u16string_view section) = 0;
};

}  // namespace ostrel
