/*
 * Builds the data and runs the processes that the reliability tests rely on. Entries come from a
 * seeded generator, and an AddressList puts them in the order a file gives back, so a test can
 * compare what it saved with what it read. Directory listings are sorted for the same reason.
 * RunInChild forks, runs the body in the child and carries its text back through a pipe, which
 * keeps limits, signals and dropped rights out of the test process.
 */
#include "reliability_support.hpp"

#include "support/sandbox.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <random>

namespace ostrel::testing {

std::vector<AddressEntry> AwkwardEntries(int count, std::uint32_t seed) {
  // The NUL and the lone surrogates are built by count and value: a NUL in a plain literal would
  // end the string and leave an empty piece.
  static const std::u16string kPieces[] = {
      u"http://example.com/",
      u"テスト",
      u"日本語のカテゴリ",
      u"a,b",
      u"line\r\nbreak",
      u"\r",
      u"\n",
      u"%25",
      u"\U0001F600",
      u"ä€",
      std::u16string(1, u'\0'),
      std::u16string(1, static_cast<char16_t>(0xDC81)),
      u"～①髙",
      u" \"quoted\" ",
      u"",
      u"ｱｲｳ",
      u"<b>&amp;</b>",
      std::u16string(1, static_cast<char16_t>(0xD800)),
  };
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> pieces(0, 4);
  std::vector<AddressEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    AddressEntry e;
    for (int c = 0; c < kColumnCount; ++c) {
      std::u16string& field = e.Field(static_cast<Column>(c));
      // Mostly plain fields, as real files have, so both line forms occur.
      if (random() % 3 != 0) {
        // Seed, row and column make each plain field traceable and distinct: seed 1, first entry,
        // third column gives "entry1-0-2".
        const std::string plain =
            "entry" + std::to_string(seed) + "-" + std::to_string(i) + "-" + std::to_string(c);
        field.assign(plain.begin(), plain.end());
        continue;
      }
      // Zero to four pieces are joined, so a field can stay empty, or a "\r" can meet a "\n" from
      // the next piece.
      for (int k = pieces(random); k > 0; --k) field += kPieces[piece(random)];
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<AddressEntry> InNameOrder(const std::vector<AddressEntry>& entries) {
  AddressList list;
  Fill(list, entries);
  return Entries(list);
}

std::vector<std::string> DirectoryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!IsCleanBackupFolder(e)) names.push_back(e.path().filename().string());
  }
  // The iterator's order is unspecified, and tests compare the names as a sequence.
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string RunInChild(const std::function<std::string()>& body, bool without_root) {
  int fds[2];
  if (::pipe(fds) != 0) return "child: no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "child: no fork";
  if (pid == 0) {
    ::close(fds[0]);
    int code = 0;
    std::string result;
    // The groups go first, since a process that has given up root may no longer change them. A
    // caller that is not root runs the body as it is.
    if (without_root && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      result = "child: cannot drop root";
      code = 2;
    } else {
      try {
        result = body();
      } catch (const std::exception& e) {
        result = std::string("child: exception ") + e.what();
        code = 3;
      }
    }
    // A pipe may take fewer bytes than offered, so each round goes on from where the last one
    // stopped.
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(code);  // no destructors, no test framework teardown in the child
  }
  ::close(fds[1]);
  std::string result;
  char buffer[4096];
  // The text is read to its end before waitpid: a child with more text than the pipe holds would
  // block in write, and waiting first would hang both. Zero comes once no write end is open, hence
  // the close above.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child: died with signal " + std::to_string(WTERMSIG(status)) + " " + result;
  return result;
}

}  // namespace ostrel::testing
