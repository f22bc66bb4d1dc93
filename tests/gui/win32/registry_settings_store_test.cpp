// The registry store: the shared contract suite over a scratch root, and
// where and how the values land in the registry.
#include "gui/win32/common/registry_settings_store.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/settings_store_contract.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

using win32::RegistrySettingsStore;

// Each Open builds a new store on the same scratch root, so values saved through one store are
// there for the next. The root is a member and lasts as long as the backend.
class RegistryBackend final : public SettingsBackend {
 public:
  std::unique_ptr<SettingsStore> Open() override {
    return std::make_unique<RegistrySettingsStore>(root_.root());
  }

 private:
  ScratchRegistryRoot root_{L"Contract"};
};

// The parameter carries a factory, not a ready backend, so a scratch root is made only when the
// lambda is called.
INSTANTIATE_TEST_SUITE_P(Registry, SettingsStoreContract,
                         ::testing::Values(SettingsContractParam{
                             "Registry", [] { return std::make_unique<RegistryBackend>(); }}),
                         SettingsContractName);

TEST(RegistrySettingsStoreTest, ValuesAreStringsUnderRootAppSection) {
  ScratchRegistryRoot root(L"Layout");
  RegistrySettingsStore store(root.root());
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Window", u"Top", u"105").ok());
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Browse", u"Path", u"").ok());
  // Read back with RegistryString instead of store.Get, so the key path and value name are checked
  // independently of the store's own reading.
  EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Window", L"Top"), L"105");
  // An empty text must still be written as a value: an absent one would read as <missing>, not as
  // an empty string.
  EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Browse", L"Path"), L"");
  EXPECT_EQ(store.SectionKey(u"Tamsarin", u"Window"), root.path() + L"\\Tamsarin\\Window");
  // The programs' own store lives under HKCU\Software.
  EXPECT_EQ(RegistrySettingsStore().SectionKey(u"Tamsarin", u"Window"), L"Software\\Tamsarin\\Window");
}

TEST(RegistrySettingsStoreTest, DeletingASectionLeavesTheApplicationsOtherSections) {
  ScratchRegistryRoot root(L"Delete");
  RegistrySettingsStore store(root.root());
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Window", u"Top", u"1").ok());
  // The second section is the control: deleting the whole application key would also remove Top,
  // but would fail the last check.
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Other", u"Key", u"kept").ok());
  EXPECT_EQ(store.DeleteSection(u"Tamsarin", u"Window").outcome, SettingsOutcome::Ok);
  EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Window", L"Top"), L"<missing>");
  EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Other", L"Key"), L"kept");
}

TEST(RegistrySettingsStoreTest, AValueOfAnotherTypeReadsAsTheFallback) {
  ScratchRegistryRoot root(L"Type");
  RegistrySettingsStore store(root.root());
  HKEY key = nullptr;
  // Written with the registry API because the value must not be a string; the call also creates
  // the missing parent keys.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root.path() + L"\\Tamsarin\\Window").c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExW(key, L"Top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  // The fallback is 100 and the stored number 7, so a converted number could not pass for the
  // fallback.
  EXPECT_EQ(store.Get(u"Tamsarin", u"Window", u"Top", u"100"), u"100");
}

}  // namespace
}  // namespace ostrel::testing
