// Reading the data file as it arrives in pieces: wherever the pieces are
// cut (inside a CR LF, inside a two-byte character, inside the escaped
// lines' marker), the list and the stamp come out as from the whole file,
// and a read that fails half way leaves the list as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/address_file.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::Fault;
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

// The stamp of the file as it is now, from pieces only: a file layer that
// cannot hold the whole file (ReadAll runs out of memory) still gives it.
class NoWholeFile final : public FaultyFileOps {
 public:
  // Hands the file over in pieces of `size` bytes; with `fail_after`, the
  // read fails after that many pieces.
  explicit NoWholeFile(std::size_t size, int fail_after = -1) {
    CutReadsInto(size);
    if (fail_after >= 0) Fail(FileOp::ReadPieces, Fault{.error = EIO, .after_pieces = fail_after});
  }
  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override {
    holding_ = true;
    const IoStatus s = FaultyFileOps::ReadPieces(path, piece);
    holding_ = false;
    return s;
  }
  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override {
    if (!holding_) throw std::bad_alloc();
    return FaultyFileOps::ReadAll(path, out);
  }

 private:
  bool holding_ = false;
};

// The checksum of a stamp is one fixed function of the bytes: these values
// were taken before its blocks were mixed with the lanes held in registers,
// so a lane that is skipped, mixed twice or fed the wrong word shows here,
// at every length around the 32-byte block.
TEST(AddressFilePiecesTest, TheStampIsTheSameFunctionOfTheBytesAtEveryLength) {
  const std::pair<std::size_t, std::uint64_t> kStamps[] = {
      {0, 0x7E4D93A4FE56BC3AULL},  {1, 0x06E6E16AC08CCF08ULL},    {31, 0x9AA6E0256A9783B4ULL},
      {32, 0x772C323C74B3B521ULL}, {33, 0x4D1FFAAA3298CE3DULL},   {64, 0x360485105AD67D3DULL},
      {65, 0x52CADAA4E0588812ULL}, {1000, 0xF3B70A7851510BAEULL}, {100003, 0xE88C463F3DE42F79ULL},
  };
  for (const auto& [size, checksum] : kStamps) {
    std::string bytes(size, '\0');
    std::uint64_t x = 0x1234567;
    for (char& c : bytes) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      c = static_cast<char>(x >> 56);
    }
    EXPECT_EQ(StampOf(bytes), (FileStamp{size, checksum})) << size << " bytes";
  }
}

TEST(AddressFilePiecesTest, TheStampOfTheFileNowIsReadInPieces) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kFile);
  for (std::size_t size = 1; size <= kFile.size(); ++size) {
    NoWholeFile files(size);
    FileStamp stamp;
    ASSERT_TRUE(ReadFileStamp(path, files, stamp).ok());
    EXPECT_EQ(stamp, StampOf(kFile)) << "pieces of " << size;
  }
  FileStamp system;
  ASSERT_TRUE(ReadFileStamp(path, SystemFileOps(), system).ok());
  EXPECT_EQ(system, StampOf(kFile));
  FileStamp untouched{3, 3};
  EXPECT_EQ(ReadFileStamp(dir / "missing", SystemFileOps(), untouched).error().kind, IoError::Kind::NotFound);
  EXPECT_EQ(untouched, (FileStamp{3, 3}));
  NoWholeFile failing(7, 2);
  EXPECT_FALSE(ReadFileStamp(path, failing, untouched).ok());
  EXPECT_EQ(untouched, (FileStamp{3, 3}));
}

TEST(AddressFilePiecesTest, StampsTellContentsApart) {
  const std::vector<std::string> contents = {"",
                                             "a",
                                             "a,,,\r\n",
                                             "a,,,\r\n\r\n",
                                             "b,,,\r\n",
                                             "12345678",
                                             "123456789",
                                             std::string(1, '\0'),
                                             std::string(2, '\0'),
                                             "a,,,\n",
                                             "12345679",
                                             std::string(32, 'x'),
                                             std::string(32, 'x') + 'y',
                                             std::string(31, 'x') + 'y',
                                             std::string(64, 'x'),
                                             std::string(33, 'x')};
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
