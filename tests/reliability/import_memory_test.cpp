// An import under a real limit of the address space (setrlimit RLIMIT_AS in
// a child process): it is refused or taken whole, never in part; the
// program goes on, and what the list held before the drop is saved.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "address_sanitizer.hpp"
#include "app/drop_command.hpp"
#include "app/import_texts.hpp"
#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "reliability_support.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::MainWindowRig;
using testing::RunInChild;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

constexpr char kOldFile[] = "kept,http://kept.example/,,\r\n";

// The address space the process has mapped now, in bytes.
std::size_t AddressSpaceNow() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      std::size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

std::string BookmarkFile(const std::string& links) {
  return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" + links + "</DL><p>\n";
}

// `count` links, each different, of a few bytes each.
std::string NumberedLinks(std::size_t count) {
  std::string links;
  links.reserve(count * 16);
  for (std::size_t i = 0; i < count; ++i) links.append("<A HREF=").append(std::to_string(i)).append(">\n");
  return links;
}

// In a child: the program holds the entry of its file and one typed since;
// with the address space limited to what it has mapped plus `headroom`, the
// file is dropped and the question answered Yes; then the limit goes back
// and the window closes. Returns how many rows the drop left, what it told,
// and whether the close saved.
std::string DropUnderLimit(const std::filesystem::path& address_file, const std::filesystem::path& dropped,
                           std::size_t headroom) {
  return RunInChild([&] {
    MainWindowRig app(address_file, SystemFileOps());
    app.form.Form_Load();
    app.list.Add(AddressEntry{u"typed", u"http://typed.example/", u"", u""});
    rlimit before{};
    if (::getrlimit(RLIMIT_AS, &before) != 0) return std::string("child: no limit");
    const rlimit limited{AddressSpaceNow() + headroom, before.rlim_max};
    if (::setrlimit(RLIMIT_AS, &limited) != 0) return std::string("child: no limit");
    app.services.message_answers = {Answer::Yes};
    app.form.lsvAddress_OLEDragDrop(DropPayload{{dropped}, {}});
    ::setrlimit(RLIMIT_AS, &before);
    std::string out = std::to_string(app.list.Count()) + " rows";
    for (const MessageRequest& m : app.services.messages) {
      out += m.buttons == MessageButtons::Ok ? ", told: " + ToUtf8(m.text) : std::string(", asked");
    }
    app.services.message_answers.clear();
    out += app.form.Form_Unload() ? ", saved" : ", not saved";
    return out;
  });
}

// What the close saved: the entry of the file and the typed one, and what
// the import added.
std::vector<AddressEntry> Saved(const std::filesystem::path& address_file) {
  AddressList saved;
  if (!ReadAddressFile(address_file, saved, SystemCodec(), SystemFileOps()).ok()) return {};
  return testing::Entries(saved);
}

bool HoldsTheEntriesFromBefore(const std::vector<AddressEntry>& saved) {
  int found = 0;
  for (const AddressEntry& e : saved) {
    if (e == AddressEntry{u"kept", u"http://kept.example/", u"", u""}) ++found;
    if (e == AddressEntry{u"typed", u"http://typed.example/", u"", u""}) ++found;
  }
  return found == 2;
}

// 63 MB of 6.3 million tiny links: the entries would take far more memory
// than the file, so the import is refused when they are counted, before any
// of them is held, with room to spare under a limit of a gigabyte.
TEST(ImportMemoryTest, AFileOfMillionsOfTinyLinksIsRefusedAndTheEntriesBeforeItAreSaved) {
#ifdef OSTREL_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer maps more address space than any limit lets through";
#endif
  Sandbox dir;
  const auto address_file = dir / "Address.adr";
  WriteBytes(address_file, kOldFile);
  std::string links;
  links.reserve(63'000'000);
  for (int i = 0; i < 6'300'000; ++i) links += "<A HREF=>\n";
  const auto dropped = dir / "tiny.html";
  WriteBytes(dropped, BookmarkFile(links));
  links = std::string();

  const std::string seen = DropUnderLimit(address_file, dropped, std::size_t{1000} << 20);

  EXPECT_EQ(seen,
            "2 rows, told: " +
                ToUtf8(DroppedFileFailedText(kImportUnreadable, dropped.u16string(), kDroppedFileTooLarge)) +
                ", saved");
  EXPECT_TRUE(HoldsTheEntriesFromBefore(Saved(address_file)));
  EXPECT_EQ(Saved(address_file).size(), 2u);
}

// The same for a copy of the data file dropped back (a backup): 63 MB of
// 12.6 million empty entries would take far more memory than the file, so
// it is refused when they are counted, before any of them is held, not
// after they were all read into a list of their own.
TEST(ImportMemoryTest, ABackupOfMillionsOfEmptyEntriesIsRefusedAndTheEntriesBeforeItAreSaved) {
#ifdef OSTREL_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer maps more address space than any limit lets through";
#endif
  Sandbox dir;
  const auto address_file = dir / "Address.adr";
  WriteBytes(address_file, kOldFile);
  std::string lines;
  lines.reserve(63'000'000);
  for (int i = 0; i < 12'600'000; ++i) lines += ",,,\r\n";
  const auto dropped = dir / "Address.adr.20261219";
  WriteBytes(dropped, lines);
  lines = std::string();

  const std::string seen = DropUnderLimit(address_file, dropped, std::size_t{1000} << 20);

  EXPECT_EQ(seen,
            "2 rows, told: " +
                ToUtf8(DroppedFileFailedText(kImportUnreadable, dropped.u16string(), kDroppedFileTooLarge)) +
                ", saved");
  EXPECT_TRUE(HoldsTheEntriesFromBefore(Saved(address_file)));
  EXPECT_EQ(Saved(address_file).size(), 2u);
}

// 300,000 links under limits from a few megabytes to plenty: wherever the
// memory runs out (reading, counting, the question, taking the entries in),
// the list holds what it held before, the user is told, and the close saves
// it; with enough room every link is added. Never a part of the import.
TEST(ImportMemoryTest, AnImportThatRunsOutOfMemoryAnywhereLeavesTheListAsBefore) {
#ifdef OSTREL_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer maps more address space than any limit lets through";
#endif
  constexpr std::size_t kLinks = 300'000;
  Sandbox dir;
  const auto address_file = dir / "Address.adr";
  const auto dropped = dir / "links.html";
  WriteBytes(dropped, BookmarkFile(NumberedLinks(kLinks)));
  const std::string told = ", told: " + ToUtf8(kOutOfMemoryInHandler) + ", saved";
  int refused_early = 0;  // before the question
  int refused_late = 0;   // after Yes, while the entries were taken in
  int whole = 0;
  for (std::size_t mib = 2; mib <= 400; mib += mib < 60 ? 10 : mib < 120 ? 5 : 70) {
    SCOPED_TRACE(std::to_string(mib) + " MiB of room");
    WriteBytes(address_file, kOldFile);
    const std::string seen = DropUnderLimit(address_file, dropped, mib << 20);
    const std::vector<AddressEntry> saved = Saved(address_file);
    EXPECT_TRUE(HoldsTheEntriesFromBefore(saved)) << seen;
    if (seen == "2 rows" + told) {
      ++refused_early;
      EXPECT_EQ(saved.size(), 2u);
    } else if (seen == "2 rows, asked" + told) {
      ++refused_late;
      EXPECT_EQ(saved.size(), 2u);
    } else {
      EXPECT_EQ(seen, std::to_string(2 + kLinks) + " rows, asked, saved");
      EXPECT_EQ(saved.size(), 2 + kLinks);
      ++whole;
    }
  }
  // The limits reach the stages: refused before the question, and taken
  // whole. The read decodes the texts into the buffer that holds the file,
  // so taking the entries in (their rows laid down in the list's blocks)
  // may need more than the read did: a limit between the two refuses them
  // after the question (`refused_late`), whole or nothing as well; a
  // failure while the entries are taken in is met allocation by allocation
  // in allocation_failure_test.cpp.
  EXPECT_GT(refused_early, 0) << refused_late << " refused after the question";
  EXPECT_GT(whole, 0);
}

}  // namespace
}  // namespace ostrel
