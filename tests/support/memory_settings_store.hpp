#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/ports/settings_store.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

// The settings store kept in memory. Stores made with Reopen share one
// backing, as two runs of a program share the user's store.
class MemorySettingsStore final : public SettingsStore {
 public:
  using Keys = std::map<std::u16string, std::u16string>;
  // (application, section) -> keys
  using Data = std::map<std::pair<std::u16string, std::u16string>, Keys>;

  explicit MemorySettingsStore(CallLog* log = nullptr)
      : data_(std::make_shared<Data>()), failing_(std::make_shared<Failures>()), log_(log) {}

  // Another store over the same backing: "a later run".
  std::unique_ptr<MemorySettingsStore> Reopen(CallLog* log = nullptr) const {
    return std::unique_ptr<MemorySettingsStore>(new MemorySettingsStore(data_, failing_, log));
  }

  std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                     std::u16string_view fallback) override;
  SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                      std::u16string_view text) override;
  SettingsStatus DeleteSection(std::u16string_view app, std::u16string_view section) override;

  // Direct access for tests: nothing of it is logged.
  void Put(std::u16string_view app, std::u16string_view section, std::u16string_view key,
           std::u16string_view text);
  std::optional<std::u16string> Value(std::u16string_view app, std::u16string_view section,
                                      std::u16string_view key) const;
  bool HasSection(std::u16string_view app, std::u16string_view section) const;
  // From now on Save and DeleteSection in this section fail with `cause`
  // and change nothing, in every store over this backing; Get still answers.
  void FailSection(std::u16string_view section, std::u16string cause = u"アクセスが拒否されました。");
  const Data& data() const { return *data_; }

 private:
  using Failures = std::map<std::u16string, std::u16string, std::less<>>;  // section -> cause
  MemorySettingsStore(std::shared_ptr<Data> data, std::shared_ptr<Failures> failing, CallLog* log)
      : data_(std::move(data)), failing_(std::move(failing)), log_(log) {}
  std::optional<SettingsStatus> Failure(std::u16string_view section) const;

  std::shared_ptr<Data> data_;
  std::shared_ptr<Failures> failing_;
  CallLog* log_;
};

// A store that cannot be written at all: every Save and DeleteSection
// reports Failed with the cause, every Get returns its fallback.
class FailingSettingsStore final : public SettingsStore {
 public:
  explicit FailingSettingsStore(std::u16string cause = u"アクセスが拒否されました。", CallLog* log = nullptr)
      : cause_(std::move(cause)), log_(log) {}

  std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                     std::u16string_view fallback) override;
  SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                      std::u16string_view text) override;
  SettingsStatus DeleteSection(std::u16string_view app, std::u16string_view section) override;

 private:
  std::u16string cause_;
  CallLog* log_;
};

}  // namespace ostrel::testing
