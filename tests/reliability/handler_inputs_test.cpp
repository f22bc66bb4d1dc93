// What the main window meets from outside besides the data file: garbage in
// every settings key, and another copy of the program (or an editor)
// changing Address.adr while the window is open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/data/settings_keys.hpp"
#include "app/main_window_texts.hpp"
#include "app/settings_values.hpp"
#include "core/address_file.hpp"
#include "reliability_support.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::FakeMainWindowView;
using testing::KindOf;
using testing::MainWindowRig;
using testing::MemorySettingsStore;
using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

struct Garbage {
  const char* what;
  std::u16string text;
};

const std::vector<Garbage>& GarbageTexts() {
  static const std::vector<Garbage> texts = {
      {"abc", u"abc"},
      {"1e39", u"1e39"},
      {"NaN", u"NaN"},
      {"-0", u"-0"},
      {"1 MB of digits", std::u16string(1 << 20, u'1')},
      {"1 MB of text", std::u16string(1 << 20, u'x')},
      {"empty", u""},
  };
  return texts;
}

// Good values for every key, so that a test can see that only the garbled
// key falls back.
void PutGoodSettings(MemorySettingsStore& store) {
  store.Put(kSettingsApp, kSectionWindow, kKeyTop, u"250");
  store.Put(kSettingsApp, kSectionWindow, kKeyLeft, u"350");
  store.Put(kSettingsApp, kSectionWindow, kKeyWidth, u"4500");
  store.Put(kSettingsApp, kSectionWindow, kKeyHeight, u"5500");
  store.Put(kSettingsApp, kSectionWindow, kKeyAlwaysTop, u"True");
  store.Put(kSettingsApp, kSectionBrowse, kKeyPath, u"browser");
}

TEST(GarbageSettingsTest, EveryKeyFallsBackAloneAndTheCloseSavesGoodValues) {
  struct Placement {
    std::u16string_view key;
    float good, fallback;
    float FakeMainWindowView::*field;
  };
  const Placement placements[] = {
      {kKeyTop, 250, 100, &FakeMainWindowView::top},
      {kKeyLeft, 350, 100, &FakeMainWindowView::left},
      {kKeyWidth, 4500, 3000, &FakeMainWindowView::width},
      {kKeyHeight, 5500, 4000, &FakeMainWindowView::height},
  };
  int inputs = 0;
  for (const Garbage& garbage : GarbageTexts()) {
    for (const std::u16string_view key : {kKeyTop, kKeyLeft, kKeyWidth, kKeyHeight, kKeyAlwaysTop}) {
      SCOPED_TRACE(std::string(garbage.what) + " in " + testing::ToUtf8(key));
      Sandbox dir;
      MainWindowRig app(dir / "Address.adr", SystemFileOps());
      PutGoodSettings(*app.store);
      app.store->Put(kSettingsApp, kSectionWindow, key, garbage.text);
      ++inputs;
      app.form.Form_Load();

      for (const Placement& p : placements) {
        // "-0" is a number, the window's edge at 0.
        const float want = p.key != key ? p.good : garbage.text == u"-0" ? 0.0f : p.fallback;
        EXPECT_EQ(app.view.*p.field, want) << testing::ToUtf8(p.key);
      }
      const bool on_top = key != kKeyAlwaysTop;
      EXPECT_EQ(app.view.topmost, on_top);
      EXPECT_EQ(app.view.checked[MenuItem::mnuAlwaysTopWindow], on_top);
      EXPECT_TRUE(app.services.messages.empty());

      // The close writes a value that reads back as what the window has.
      ASSERT_TRUE(app.form.Form_Unload());
      for (const Placement& p : placements) {
        const auto saved = app.store->Value(kSettingsApp, kSectionWindow, p.key);
        ASSERT_TRUE(saved);
        const std::optional<float> back = ParseTwips(*saved);
        ASSERT_TRUE(back) << testing::ToUtf8(*saved);
        EXPECT_EQ(*back, app.view.*p.field);
      }
      EXPECT_EQ(app.store->Value(kSettingsApp, kSectionWindow, kKeyAlwaysTop), on_top ? u"True" : u"False");
    }
  }
  std::cout << "[ figures  ] garbage settings tried: " << inputs + static_cast<int>(GarbageTexts().size())
            << "\n";
}

// The browser path is free text: garbage in it is a program name that may
// not start, never a crash, and the Option prompt shows it unchanged.
TEST(GarbageSettingsTest, TheBrowserPathAnyText) {
  for (const Garbage& garbage : GarbageTexts()) {
    SCOPED_TRACE(garbage.what);
    Sandbox dir;
    WriteBytes(dir / "Address.adr", "entry,http://example.com/,,\r\n");
    MainWindowRig app(dir / "Address.adr", SystemFileOps());
    PutGoodSettings(*app.store);
    app.store->Put(kSettingsApp, kSectionBrowse, kKeyPath, garbage.text);
    app.form.Form_Load();
    ASSERT_EQ(app.list.Count(), 1);
    app.list.Select(&app.list.Item(1));

    app.services.launch_answers.push_back({false, u"No such file or directory"});
    app.form.lsvAddress_DblClick();
    if (garbage.text.empty()) {
      EXPECT_TRUE(app.services.launches.empty());
      ASSERT_EQ(app.services.messages.size(), 1u);
      EXPECT_EQ(app.services.messages[0].text, kNoBrowser);
    } else {
      ASSERT_EQ(app.services.launches.size(), 1u);
      EXPECT_EQ(app.services.launches[0].argv,
                (std::vector<std::u16string>{garbage.text, u"http://example.com/"}));
      ASSERT_EQ(app.services.messages.size(), 1u);
      EXPECT_EQ(app.services.messages[0].text,
                BrowserStartFailedText(garbage.text, u"No such file or directory"));
    }

    app.services.input_answers.push_back(std::nullopt);  // Cancel
    app.form.mnuOption_Click();
    ASSERT_EQ(app.services.inputs.size(), 1u);
    EXPECT_TRUE(app.services.inputs[0].initial == garbage.text);
    EXPECT_TRUE(app.store->Value(kSettingsApp, kSectionBrowse, kKeyPath) == garbage.text);
    ASSERT_TRUE(app.form.Form_Unload());
  }
}

// Two copies of the program on one Address.adr, each closed in turn: the
// second close finds the file changed since it read it and writes the
// merge of both copies' entries, with no question.
TEST(ChangedOnDiskTest, TwoCopiesClosedInTurnKeepBothCopiesEntries) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, "shared,http://shared/,,\r\n");

  MainWindowRig first(path, SystemFileOps());
  MainWindowRig second(path, SystemFileOps());
  first.form.Form_Load();
  second.form.Form_Load();
  first.list.Add(u"from the first copy");
  second.list.Add(u"from the second copy");

  ASSERT_TRUE(first.form.Form_Unload());
  EXPECT_TRUE(first.services.messages.empty());
  EXPECT_EQ(ReadBytes(path), "from the first copy,,,\r\nshared,http://shared/,,\r\n");

  ASSERT_TRUE(second.form.Form_Unload());
  EXPECT_TRUE(second.services.messages.empty());
  EXPECT_EQ(ReadBytes(path), "from the first copy,,,\r\nfrom the second copy,,,\r\nshared,http://shared/,,\r\n");
}

// What the close writes for each change someone else made meanwhile. The
// list has "a,u" as read and "mine" added.
TEST(ChangedOnDiskTest, EachChangeOnDiskIsMergedWithTheList) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> meanwhile;
    std::string written;
  };
  const Case cases[] = {
      {"nothing happens", [](const std::filesystem::path&) {}, "a,u,,\r\nmine,,,\r\n"},
      {"the same bytes written again", [](const std::filesystem::path& p) { WriteBytes(p, ReadBytes(p)); },
       "a,u,,\r\nmine,,,\r\n"},
      {"the file deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
       "a,u,,\r\nmine,,,\r\n"},
      {"the entry edited there", [](const std::filesystem::path& p) { WriteBytes(p, "a,x,,\r\n"); },
       "a,x,,\r\nmine,,,\r\n"},
      {"another entry in its place", [](const std::filesystem::path& p) { WriteBytes(p, "b,u,,\r\n"); },
       "b,u,,\r\nmine,,,\r\n"},
      {"an entry added there", [](const std::filesystem::path& p) { WriteBytes(p, "a,u,,\r\nz,,,\r\n"); },
       "a,u,,\r\nmine,,,\r\nz,,,\r\n"},
      {"LF line ends", [](const std::filesystem::path& p) { WriteBytes(p, "a,u,,\nz,,,\n"); },
       "a,u,,\r\nmine,,,\r\nz,,,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox dir;
    const auto path = dir / "Address.adr";
    WriteBytes(path, "a,u,,\r\n");
    MainWindowRig app(path, SystemFileOps());
    app.form.Form_Load();
    app.list.Add(u"mine");
    c.meanwhile(path);
    EXPECT_TRUE(app.form.Form_Unload());
    EXPECT_TRUE(app.services.messages.empty());
    EXPECT_EQ(ReadBytes(path), c.written);
    EXPECT_EQ(testing::DirectoryNames(dir.path()), std::vector<std::string>{"Address.adr"});
  }
}

// The Opera export's filter is "*.adr", so the user can pick Address.adr
// itself, also through a link or another spelling of its path: the export
// is refused and the data file keeps its entries on disk, even if the
// program is killed before its close.
TEST(ChangedOnDiskTest, AnExportOverTheDataFileIsRefused) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string bytes = "a,http://a/,x,1\r\nb,http://b/,y,2\r\n";
  WriteBytes(path, bytes);
  std::filesystem::create_symlink("Address.adr", dir / "hotlist.adr");
  MainWindowRig app(path, SystemFileOps());
  app.form.Form_Load();

  for (const auto& chosen : {path, dir / "." / "Address.adr", dir / "hotlist.adr"}) {
    app.services.save_answers.push_back(chosen.u16string());
    app.form.mnuOperaConv_Click();
    EXPECT_EQ(ReadBytes(path), bytes) << chosen;
    ASSERT_FALSE(app.services.messages.empty());
    EXPECT_EQ(app.services.messages.back().text, ExportOntoAddressFileText(chosen.u16string()));
  }
  EXPECT_EQ(app.services.messages.size(), 3u);

  app.list.Add(u"c");
  ASSERT_TRUE(app.form.Form_Unload());
  EXPECT_EQ(app.services.messages.size(), 3u) << "the file is unchanged: the close does not ask";
  EXPECT_EQ(ReadBytes(path), bytes + "c,,,\r\n");
}

}  // namespace
}  // namespace ostrel
