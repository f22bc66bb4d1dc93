#pragma once

// What the reliability tests share: lists of awkward entries, the main
// window rig, and running a piece of a test in a child process (for kills,
// resource limits and dropping root).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/address_entry.hpp"
#include "core/address_list.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"

namespace ostrel::testing {

// `count` entries, different for each `seed`, of every kind the data file
// has to carry: classic lines in ASCII and Japanese, fields with commas, CR
// and LF, characters outside the code page, code units kept from invalid
// bytes, empty fields.
std::vector<AddressEntry> AwkwardEntries(int count, std::uint32_t seed);

// The entries as the list orders them by name (the order after a read).
std::vector<AddressEntry> InNameOrder(const std::vector<AddressEntry>& entries);

// The names of the entries of a directory.
std::vector<std::string> DirectoryNames(const std::filesystem::path& dir);

// Runs `body` in a forked child and returns what it returned. With
// `without_root`, a child of root first becomes the user nobody, so that
// file permissions apply to it. A child that dies or cannot drop root gives
// a text starting with "child:".
std::string RunInChild(const std::function<std::string()>& body, bool without_root = false);

bool RunningAsRoot();

}  // namespace ostrel::testing
