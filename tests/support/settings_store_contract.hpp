#pragma once

// The contract every SettingsStore adapter keeps, as one reusable
// value-parameterized GoogleTest suite, SettingsStoreContract.
//
// How to run it against an adapter:
//
//   1. Include this header in exactly ONE .cpp file of the test executable
//      (it defines the tests; a second inclusion defines them twice).
//   2. Write a SettingsBackend for the adapter: each instance is one
//      isolated backing store (a temporary ini file, a registry key of its
//      own, ...), cleaned up in its destructor. Open() returns a new store
//      object over that backing; a test opens a second one to stand for a
//      later run of the program.
//   3. Instantiate the suite with a name and a factory:
//
//        INSTANTIATE_TEST_SUITE_P(Qt, SettingsStoreContract,
//            ::testing::Values(ostrel::testing::SettingsContractParam{
//                "QSettings", [] { return std::make_unique<MyQtBackend>(); }}),
//            ostrel::testing::SettingsContractName);
//
// The tests work under the application name that App() gives (by default
// one that no program uses), so an adapter over the user's real store never
// touches the settings of Tamsarin.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "app/ports/settings_store.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // A new store object over this backing.
  virtual std::unique_ptr<SettingsStore> Open() = 0;
  // The application name the tests use.
  virtual std::u16string App() const { return u"OstrelContractTest"; }
};

struct SettingsContractParam {
  std::string name;  // letters, digits and _ only: it names the test
  std::function<std::unique_ptr<SettingsBackend>()> make_backend;
  friend void PrintTo(const SettingsContractParam& p, std::ostream* os) { *os << p.name; }
};

inline std::string SettingsContractName(const ::testing::TestParamInfo<SettingsContractParam>& info) {
  return info.param.name;
}

class SettingsStoreContract : public ::testing::TestWithParam<SettingsContractParam> {
 protected:
  void SetUp() override {
    backend_ = GetParam().make_backend();
    ASSERT_NE(backend_, nullptr);
    app_ = backend_->App();
    store_ = backend_->Open();
    ASSERT_NE(store_, nullptr);
  }

  SettingsStore& store() { return *store_; }
  const std::u16string& app() const { return app_; }
  // A fresh store object over the same backing, as the next run opens it.
  std::unique_ptr<SettingsStore> NextRun() { return backend_->Open(); }

  void SaveOk(SettingsStore& s, std::u16string_view section, std::u16string_view key,
              std::u16string_view text) {
    const SettingsStatus status = s.Save(app_, section, key, text);
    EXPECT_EQ(status.outcome, SettingsOutcome::Ok) << ToUtf8(status.cause);
  }

 private:
  std::unique_ptr<SettingsBackend> backend_;
  std::u16string app_;
  std::unique_ptr<SettingsStore> store_;
};

// Texts a browser path or a placement may hold, and the awkward ones a
// careless store mangles: quoting, trimming, escapes, comment markers.
inline constexpr std::u16string_view kContractTexts[] = {
    u"",
    u" ",
    u"  leading and trailing blanks  ",
    u"100",
    u"-1234.5",
    u"\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\"",
    u"/usr/bin/firefox --new-window",
    u"'single' \"double\" \"",
    u"a,b;c=d",
    u"#not a comment",
    u";not a comment either",
    u"[Window]",
    u"%USERPROFILE%\\x $HOME ~",
    u"\\\\server\\share\\",
    u"日本語のパス　全角空白",
    u"\U0001F600 emoji",
    u"@Invalid()",
};

TEST_P(SettingsStoreContract, MissingEntriesGiveTheFallback) {
  EXPECT_EQ(store().Get(app(), u"Window", u"Top", u"100"), u"100");
  EXPECT_EQ(store().Get(app(), u"Browse", u"Path", u""), u"");
  SaveOk(store(), u"Window", u"Top", u"5");
  EXPECT_EQ(store().Get(app(), u"Window", u"Left", u"fallback"), u"fallback") << "another key of the section";
}

TEST_P(SettingsStoreContract, TextsComeBackUnchanged) {
  for (std::u16string_view text : kContractTexts) {
    SCOPED_TRACE(ToUtf8(text));
    SaveOk(store(), u"Browse", u"Path", text);
    EXPECT_EQ(store().Get(app(), u"Browse", u"Path", u"<fallback>"), text);
  }
}

TEST_P(SettingsStoreContract, TextsComeBackInALaterRun) {
  int n = 0;
  for (std::u16string_view text : kContractTexts) {
    SaveOk(store(), u"Many", u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + n++)), text);
  }
  const std::unique_ptr<SettingsStore> later = NextRun();
  n = 0;
  for (std::u16string_view text : kContractTexts) {
    SCOPED_TRACE(ToUtf8(text));
    EXPECT_EQ(later->Get(app(), u"Many", u"Key" + std::u16string(1, static_cast<char16_t>(u'A' + n++)),
                         u"<fallback>"),
              text);
  }
}

TEST_P(SettingsStoreContract, ALongTextComesBackUnchanged) {
  std::u16string text;
  for (int i = 0; i < 4000; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  SaveOk(store(), u"Browse", u"Path", text);
  EXPECT_EQ(NextRun()->Get(app(), u"Browse", u"Path", u""), text);
}

TEST_P(SettingsStoreContract, SaveReplacesTheValue) {
  SaveOk(store(), u"Window", u"Top", u"1");
  SaveOk(store(), u"Window", u"Top", u"2");
  EXPECT_EQ(store().Get(app(), u"Window", u"Top", u"100"), u"2");
  EXPECT_EQ(NextRun()->Get(app(), u"Window", u"Top", u"100"), u"2");
}

TEST_P(SettingsStoreContract, SavingTheEmptyTextIsAValueNotAMissingKey) {
  SaveOk(store(), u"Browse", u"Path", u"");
  EXPECT_EQ(store().Get(app(), u"Browse", u"Path", u"<fallback>"), u"");
  EXPECT_EQ(NextRun()->Get(app(), u"Browse", u"Path", u"<fallback>"), u"");
  // ... and it created the section, which a delete then finds.
  EXPECT_EQ(store().DeleteSection(app(), u"Browse").outcome, SettingsOutcome::Ok);
}

TEST_P(SettingsStoreContract, SectionsAndKeysAreApart) {
  SaveOk(store(), u"Window", u"Top", u"window top");
  SaveOk(store(), u"Browse", u"Top", u"browse top");
  SaveOk(store(), u"Window", u"Left", u"window left");
  EXPECT_EQ(store().Get(app(), u"Window", u"Top", u""), u"window top");
  EXPECT_EQ(store().Get(app(), u"Browse", u"Top", u""), u"browse top");
  EXPECT_EQ(store().Get(app(), u"Window", u"Left", u""), u"window left");
  EXPECT_EQ(store().Get(app() + u"Other", u"Window", u"Top", u"none"), u"none") << "another application";
}

TEST_P(SettingsStoreContract, ADeletedSectionGivesDefaultsAlsoInALaterRun) {
  SaveOk(store(), u"Window", u"Top", u"1");
  SaveOk(store(), u"Window", u"AlwaysTop", u"True");
  SaveOk(store(), u"Browse", u"Path", u"/usr/bin/browser");

  const SettingsStatus deleted = store().DeleteSection(app(), u"Window");
  EXPECT_EQ(deleted.outcome, SettingsOutcome::Ok) << ToUtf8(deleted.cause);
  EXPECT_EQ(store().Get(app(), u"Window", u"Top", u"100"), u"100");
  EXPECT_EQ(store().Get(app(), u"Window", u"AlwaysTop", u"False"), u"False");
  EXPECT_EQ(store().Get(app(), u"Browse", u"Path", u""), u"/usr/bin/browser") << "another section stays";

  const std::unique_ptr<SettingsStore> later = NextRun();
  EXPECT_EQ(later->Get(app(), u"Window", u"Top", u"100"), u"100");
  EXPECT_EQ(later->Get(app(), u"Browse", u"Path", u""), u"/usr/bin/browser");
}

TEST_P(SettingsStoreContract, DeletingAMissingSectionReportsMissingAndChangesNothing) {
  SaveOk(store(), u"Browse", u"Path", u"kept");
  EXPECT_EQ(store().DeleteSection(app(), u"Window").outcome, SettingsOutcome::Missing);
  EXPECT_EQ(store().Get(app(), u"Browse", u"Path", u""), u"kept");

  EXPECT_EQ(store().DeleteSection(app(), u"Browse").outcome, SettingsOutcome::Ok);
  EXPECT_EQ(store().DeleteSection(app(), u"Browse").outcome, SettingsOutcome::Missing) << "a second delete";
  EXPECT_EQ(NextRun()->DeleteSection(app(), u"Browse").outcome, SettingsOutcome::Missing) << "in a later run";
}

TEST_P(SettingsStoreContract, ASectionCanBeWrittenAgainAfterItsDeletion) {
  SaveOk(store(), u"Window", u"Top", u"1");
  EXPECT_EQ(store().DeleteSection(app(), u"Window").outcome, SettingsOutcome::Ok);
  SaveOk(store(), u"Window", u"Top", u"2");
  EXPECT_EQ(NextRun()->Get(app(), u"Window", u"Top", u"100"), u"2");
}

}  // namespace ostrel::testing
