#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace ostrel {

// Where the main program keeps Address.adr. Decided once at start from how
// the program was built and from the environment it was started in; the
// program reads the environment and hands the values in.
struct DataLocationInput {
  // The directory that holds the running program's executable.
  std::filesystem::path program_directory;
  // Built for a system installation (a package, or an install into a
  // prefix such as /usr or ~/.local): the file then lives in the user's
  // data folder, since the program's directory belongs to the system.
  bool system_install = false;
  // The values of XDG_DATA_HOME and HOME; empty when unset.
  std::string xdg_data_home;
  std::string home;
  // The running user's home directory in the system's user database
  // (getpwuid); empty when the user has no entry there.
  std::string user_database_home;
};

struct DataLocation {
  // The full name of Address.adr; empty when a system installation finds no
  // home folder: the program then says so and starts nothing.
  std::filesystem::path file;
  // The file's folder (and any missing parent) must be created before the
  // file is read: true for the user's data folder, which may not exist yet.
  bool create_folder = false;
};

// The rule: a portable build keeps the file beside the program. A system
// installation keeps it in $XDG_DATA_HOME/Tamsarin/ (by default
// ~/.local/share/Tamsarin/), unless an Address.adr already lies beside the
// program, which then wins. A relative or empty XDG_DATA_HOME is ignored, as
// the XDG base directory rules say; so is a relative or empty HOME, and the
// home from the user database takes its place. A system installation never
// creates a file beside the program (the file there would win at every
// later start): without any home the result is empty. `is_file` tells
// whether a regular file exists.
// The user's home folder: HOME when it is an absolute path, else the home
// from the user database when that is one, else empty.
std::filesystem::path UsableHome(const std::string& home, const std::string& user_database_home);

DataLocation FindDataLocation(const DataLocationInput& input,
                              const std::function<bool(const std::filesystem::path&)>& is_file);

}  // namespace ostrel
