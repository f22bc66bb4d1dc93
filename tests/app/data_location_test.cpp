#include "app/data_location.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ostrel {
namespace {

TEST(FindDataLocationTest, PicksTheFolderByHowTheProgramWasBuilt) {
  const struct {
    const char* what;
    bool system_install;
    const char* xdg_data_home;
    const char* home;
    const char* user_database_home;  // getpwuid's home, "" for no entry
    bool file_beside_program;  // /opt/ostrel/Address.adr exists
    const char* file;
    bool create_folder;
  } cases[] = {
      // A portable copy keeps its file beside itself, whatever the environment.
      {"portable", false, "/data", "/home/u", "/home/pw", false, "/opt/ostrel/Address.adr", false},
      {"portable, no home", false, "", "", "", false, "/opt/ostrel/Address.adr", false},
      // A system installation uses the user's data folder.
      {"system, XDG_DATA_HOME", true, "/data", "/home/u", "/home/pw", false, "/data/Tamsarin/Address.adr", true},
      {"system, XDG_DATA_HOME with a slash", true, "/data/", "/home/u", "/home/pw", false,
       "/data/Tamsarin/Address.adr", true},
      {"system, default", true, "", "/home/u", "/home/pw", false, "/home/u/.local/share/Tamsarin/Address.adr",
       true},
      {"system, HOME with a slash", true, "", "/home/u/", "/home/pw", false,
       "/home/u/.local/share/Tamsarin/Address.adr", true},
      {"system, relative XDG_DATA_HOME is ignored", true, "data", "/home/u", "/home/pw", false,
       "/home/u/.local/share/Tamsarin/Address.adr", true},
      {"system, XDG_DATA_HOME is the root", true, "/", "/home/u", "/home/pw", false, "/Tamsarin/Address.adr",
       true},
      // Without a usable HOME the user database names the home; never the
      // program's own folder, whose file would win at every later start.
      {"system, HOME unset or empty", true, "", "", "/home/pw", false,
       "/home/pw/.local/share/Tamsarin/Address.adr", true},
      {"system, relative HOME", true, "", "home/u", "/home/pw", false,
       "/home/pw/.local/share/Tamsarin/Address.adr", true},
      {"system, HOME is a dot", true, "", ".", "/home/pw", false, "/home/pw/.local/share/Tamsarin/Address.adr",
       true},
      {"system, XDG_DATA_HOME still wins without HOME", true, "/data", "", "/home/pw", false,
       "/data/Tamsarin/Address.adr", true},
      {"system, no home anywhere: no place", true, "", "", "", false, "", false},
      {"system, relative HOME, no user entry: no place", true, "", "home/u", "", false, "", false},
      {"system, relative homes everywhere: no place", true, "data", "home/u", "pw", false, "", false},
      // A file beside a system installation's program wins: a portable file.
      {"system, file beside the program", true, "/data", "/home/u", "/home/pw", true, "/opt/ostrel/Address.adr",
       false},
      {"system, file beside the program, no home", true, "", "", "", true, "/opt/ostrel/Address.adr", false},
  };
  for (const auto& c : cases) {
    std::set<std::filesystem::path> asked;
    const auto is_file = [&](const std::filesystem::path& p) {
      asked.insert(p);
      return c.file_beside_program && p == "/opt/ostrel/Address.adr";
    };
    const DataLocation got =
        FindDataLocation({"/opt/ostrel", c.system_install, c.xdg_data_home, c.home, c.user_database_home}, is_file);
    EXPECT_EQ(got.file, std::filesystem::path(c.file)) << c.what;
    EXPECT_EQ(got.create_folder, c.create_folder) << c.what;
    // Only the file beside the program is ever looked for, never a folder of
    // the user's: whether that one is there changes nothing.
    for (const auto& p : asked) EXPECT_EQ(p, std::filesystem::path("/opt/ostrel/Address.adr")) << c.what;
  }
}

TEST(FindDataLocationTest, KeepsTheBytesOfTheUsersFolderName) {
  // A home whose name is not valid UTF-8 (Latin-1 é) is used as it is.
  const DataLocation got = FindDataLocation({"/usr/bin", true, "", "/home/caf\xe9", ""},
                                            [](const std::filesystem::path&) { return false; });
  EXPECT_EQ(got.file.string(), "/home/caf\xe9/.local/share/Tamsarin/Address.adr");
}

}  // namespace
}  // namespace ostrel
