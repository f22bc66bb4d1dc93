// The identity of the address file, which names its window's channel: the
// same for every way to the same file, the same after the file was
// replaced by a rename, different for another folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ports/file_ops.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Sandbox;
using testing::WriteBytes;

std::string IdentityOf(const std::filesystem::path& path) {
  std::string key;
  EXPECT_TRUE(SystemFileOps().Identity(path, key)) << path;
  return key;
}

TEST(FileIdentityTest, OneFileHasOneIdentityHoweverItIsReached) {
  Sandbox dir;
  std::filesystem::create_directories(dir / "portable" / "sub");
  std::filesystem::create_directories(dir / "other");
  const auto file = dir / "portable" / "Address.adr";
  const std::string missing = IdentityOf(file);  // not there yet
  WriteBytes(file, "a,,,\r\n");
  const std::string key = IdentityOf(file);
  EXPECT_EQ(key, missing);
  EXPECT_EQ(IdentityOf(dir / "portable" / "sub" / ".." / "Address.adr"), key);
  EXPECT_EQ(IdentityOf(dir / "portable" / "." / "Address.adr"), key);
  // Replaced by a rename, as a save and a sync service do.
  WriteBytes(dir / "portable" / "Address.adr.new", "b,,,\r\n");
  std::filesystem::rename(dir / "portable" / "Address.adr.new", file);
  EXPECT_EQ(IdentityOf(file), key);
  // A copy of the same file in another folder is another address book.
  WriteBytes(dir / "other" / "Address.adr", "a,,,\r\n");
  EXPECT_NE(IdentityOf(dir / "other" / "Address.adr"), key);
  EXPECT_NE(IdentityOf(dir / "portable" / "Other.adr"), key);
#ifndef _WIN32
  // Through a link to the folder, and a link to the file.
  std::filesystem::create_directory_symlink(dir / "portable", dir / "linked");
  EXPECT_EQ(IdentityOf(dir / "linked" / "Address.adr"), key);
  std::filesystem::create_symlink(file, dir / "other" / "Link.adr");
  EXPECT_EQ(IdentityOf(dir / "other" / "Link.adr"), key);
#else
  // Letter case does not tell names apart on Windows.
  EXPECT_EQ(IdentityOf(dir / "PORTABLE" / "address.ADR"), key);
#endif
}

}  // namespace
}  // namespace ostrel
