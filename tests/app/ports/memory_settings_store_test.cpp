#include "support/memory_settings_store.hpp"

#include "support/settings_store_contract.hpp"

namespace ostrel::testing {
namespace {

// The in-memory store keeps the same contract as the system adapters, so
// handler tests on it say something about the real programs.
class MemoryBackend final : public SettingsBackend {
 public:
  std::unique_ptr<SettingsStore> Open() override { return root_.Reopen(); }

 private:
  MemorySettingsStore root_;
};

INSTANTIATE_TEST_SUITE_P(Memory, SettingsStoreContract,
                         ::testing::Values(SettingsContractParam{
                             "Memory", [] { return std::make_unique<MemoryBackend>(); }}),
                         SettingsContractName);

TEST(FailingSettingsStoreTest, FailsEveryChangeAndAnswersFallbacks) {
  FailingSettingsStore store(u"cause");
  const SettingsStatus saved = store.Save(u"Tamsarin", u"Browse", u"Path", u"x");
  EXPECT_EQ(saved.outcome, SettingsOutcome::Failed);
  EXPECT_EQ(saved.cause, u"cause");
  EXPECT_EQ(store.DeleteSection(u"Tamsarin", u"Browse").outcome, SettingsOutcome::Failed);
  EXPECT_EQ(store.Get(u"Tamsarin", u"Browse", u"Path", u"fallback"), u"fallback");
}

}  // namespace
}  // namespace ostrel::testing
