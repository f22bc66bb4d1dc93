/*
 * Implements two settings stores for tests, one backed by a map and one that refuses every write.
 * Each port call is logged before anything else, so a refused write shows in the log too. The map
 * store then asks Failure about the section, and only if that finds nothing does it change the
 * shared map.
 */
#include "support/memory_settings_store.hpp"

namespace ostrel::testing {

namespace {

// Nothing is quoted or escaped, and an empty part still gets its comma: App, Window, Top and an
// empty fallback give "(App,Window,Top,)".
std::string Args(std::initializer_list<std::u16string_view> parts) {
  std::string out = "(";
  bool first = true;
  for (std::u16string_view part : parts) {
    if (!first) out += ",";
    out += ToUtf8(part);
    first = false;
  }
  return out + ")";
}

}  // namespace

std::u16string MemorySettingsStore::Get(std::u16string_view app, std::u16string_view section,
                                        std::u16string_view key, std::u16string_view fallback) {
  Record(log_, "settings.Get" + Args({app, section, key, fallback}));
  // The fallback replaces only an absent section or key; a saved empty text comes back empty.
  return Value(app, section, key).value_or(std::u16string(fallback));
}

SettingsStatus MemorySettingsStore::Save(std::u16string_view app, std::u16string_view section,
                                         std::u16string_view key, std::u16string_view text) {
  Record(log_, "settings.Save" + Args({app, section, key, text}));
  if (auto failure = Failure(section)) return *failure;
  Put(app, section, key, text);
  return {};
}

SettingsStatus MemorySettingsStore::DeleteSection(std::u16string_view app, std::u16string_view section) {
  Record(log_, "settings.DeleteSection" + Args({app, section}));
  // This comes before the erase, so a failing section that does not exist reports Failed, not
  // Missing.
  if (auto failure = Failure(section)) return *failure;
  if (data_->erase({std::u16string(app), std::u16string(section)}) == 0) return {SettingsOutcome::Missing, {}};
  return {};
}

// Creates the section and key when absent, so even an empty text makes the section exist for
// HasSection and DeleteSection. Failure is not asked here: a test can still fill a failing
// section.
void MemorySettingsStore::Put(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                              std::u16string_view text) {
  (*data_)[{std::u16string(app), std::u16string(section)}][std::u16string(key)] = std::u16string(text);
}

std::optional<std::u16string> MemorySettingsStore::Value(std::u16string_view app, std::u16string_view section,
                                                         std::u16string_view key) const {
  // Looking up with [] would add an empty section, which DeleteSection would then find; const does
  // not prevent that, as the map is reached through a pointer.
  const auto keys = data_->find({std::u16string(app), std::u16string(section)});
  if (keys == data_->end()) return std::nullopt;
  const auto value = keys->second.find(std::u16string(key));
  if (value == keys->second.end()) return std::nullopt;
  return value->second;
}

bool MemorySettingsStore::HasSection(std::u16string_view app, std::u16string_view section) const {
  return data_->count({std::u16string(app), std::u16string(section)}) != 0;
}

void MemorySettingsStore::FailSection(std::u16string_view section, std::u16string cause) {
  (*failing_)[std::u16string(section)] = std::move(cause);
}

// Matches by section name alone, so a failing section fails under every application name.
std::optional<SettingsStatus> MemorySettingsStore::Failure(std::u16string_view section) const {
  const auto it = failing_->find(section);
  if (it == failing_->end()) return std::nullopt;
  return SettingsStatus{SettingsOutcome::Failed, it->second};
}

std::u16string FailingSettingsStore::Get(std::u16string_view app, std::u16string_view section,
                                         std::u16string_view key, std::u16string_view fallback) {
  Record(log_, "settings.Get" + Args({app, section, key, fallback}));
  return std::u16string(fallback);
}

SettingsStatus FailingSettingsStore::Save(std::u16string_view app, std::u16string_view section,
                                          std::u16string_view key, std::u16string_view text) {
  Record(log_, "settings.Save" + Args({app, section, key, text}));
  return {SettingsOutcome::Failed, cause_};
}

SettingsStatus FailingSettingsStore::DeleteSection(std::u16string_view app, std::u16string_view section) {
  Record(log_, "settings.DeleteSection" + Args({app, section}));
  // Failed rather than Missing, though this store holds no sections.
  return {SettingsOutcome::Failed, cause_};
}

}  // namespace ostrel::testing
