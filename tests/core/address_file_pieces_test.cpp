// Reading the data file as it arrives in pieces: wherever the pieces are
// cut (inside a CR LF, inside a two-byte character, inside the escaped
// lines' marker), the list and the stamp come out as from the whole file,
// and a read that fails half way leaves the list as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::Sandbox;
using testing::WriteBytes;

// CR LF, a lone CR, a lone LF, empty lines, two-byte characters, an escaped
// line and a last line without a line end.
const std::string kFile =
    "b,http://b/,\x83\x4A\x83\x65,\x83\x81\x83\x82\r\n"
    "a,u,,\r"
    "\r\n"
    "\x81%c%2Cd,v,w,x\n"
    "\n"
    "\x83\x65\x83\x58\x83\x67,,,last";

TEST(AddressFilePiecesTest, AnyCutGivesTheRowsAndStampOfTheWholeFile) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kFile);
  AddressList whole;
  DecodeAddressFile(kFile, whole, SystemCodec());
  ASSERT_EQ(whole.Count(), 4);
  for (std::size_t size = 1; size <= kFile.size(); ++size) {
    FaultyFileOps files;
    files.CutReadsInto(size);
    AddressList list;
    FileStamp stamp;
    ASSERT_TRUE(ReadAddressFile(path, list, SystemCodec(), files, &stamp).ok()) << size;
    EXPECT_EQ(Entries(list), Entries(whole)) << "pieces of " << size;
    EXPECT_EQ(stamp, StampOf(kFile)) << "pieces of " << size;
  }
}

TEST(AddressFilePiecesTest, StampsTellContentsApart) {
  const std::vector<std::string> contents = {"",         "a",        "a,,,\r\n",  "a,,,\r\n\r\n",
                                             "b,,,\r\n", "12345678", "123456789", std::string(1, '\0'),
                                             "a,,,\n",   "12345679"};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    for (std::size_t j = i + 1; j < contents.size(); ++j) {
      EXPECT_NE(StampOf(contents[i]), StampOf(contents[j])) << i << " " << j;
    }
  }
}

TEST(AddressFilePiecesTest, AReadFailingHalfWayLeavesTheListAsItWas) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kFile);
  AddressList list;
  AddressRow& kept = list.Add(u"kept");
  list.Select(&kept);
  for (int fail_after = 1; fail_after < 5; ++fail_after) {
    FaultyFileOps files;
    files.CutReadsInto(7);
    files.Fail(FileOp::ReadPieces, {.after_pieces = fail_after});
    FileStamp stamp{42, 42};
    EXPECT_FALSE(ReadAddressFile(path, list, SystemCodec(), files, &stamp).ok());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(&list.Item(1), &kept);
    EXPECT_EQ(list.SelectedItem(), &kept);
    EXPECT_EQ(stamp, (FileStamp{42, 42}));
  }
}

// The system's own pieces, for a file larger than one piece.
TEST(AddressFilePiecesTest, SystemPiecesMakeUpTheWholeFile) {
  Sandbox dir;
  const auto path = dir / "big.adr";
  std::string bytes;
  for (int i = 0; bytes.size() < 700 * 1024; ++i) bytes += "name" + std::to_string(i) + ",http://x/,c,\r\n";
  WriteBytes(path, bytes);
  std::string joined;
  int pieces = 0;
  ASSERT_TRUE(SystemFileOps()
                  .ReadPieces(path,
                              [&](std::string_view piece) {
                                joined.append(piece);
                                ++pieces;
                              })
                  .ok());
  EXPECT_EQ(joined, bytes);
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(SystemFileOps().ReadPieces(dir / "missing", [](std::string_view) {}).error().kind,
            IoError::Kind::NotFound);

  // Cut again by the fault layer into pieces that straddle the system's.
  FaultyFileOps files;
  files.CutReadsInto(4099);
  std::vector<std::size_t> sizes;
  joined.clear();
  ASSERT_TRUE(files
                  .ReadPieces(path,
                              [&](std::string_view piece) {
                                joined.append(piece);
                                sizes.push_back(piece.size());
                              })
                  .ok());
  EXPECT_EQ(joined, bytes);
  ASSERT_EQ(sizes.size(), (bytes.size() + 4098) / 4099);
  EXPECT_EQ(std::count(sizes.begin(), sizes.end() - 1, 4099u), static_cast<std::ptrdiff_t>(sizes.size() - 1));
}

}  // namespace
}  // namespace ostrel
