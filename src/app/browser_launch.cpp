/*
 * Turns a configured browser path and a URL into an argument vector, or into a reason why nothing
 * can be started. BuildLaunchCommand chooses by platform: for Windows the path stays one untouched
 * string, for POSIX it is either one existing file or a list of shell words. WindowsCommandLine
 * then flattens such a vector into a single string, quoting everything after the first element.
 * OptionSign is a separate test on the URL that BuildLaunchCommand does not make itself. The
 * functions keep no state between calls.
 */
#include "app/browser_launch.hpp"

#include <filesystem>
#include <utility>

#include "app/main_window_texts.hpp"

namespace ostrel {

namespace {

// A carriage return is not a separator here and stays in the word.
bool IsWordSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Unicode's White_Space property, as PropList.txt lists it (Unicode 15.0,
// unchanged since 6.3 dropped U+180E): the ranges, first and last.
constexpr std::pair<char16_t, char16_t> kWhiteSpace[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Any exception counts as "no file", so the caller goes on to split the path into words.
bool NamesRegularFile(std::u16string_view path, FileOps& files) {
  try {
    return files.IsRegularFile(std::filesystem::path(std::u16string(path)));
  } catch (...) {
    // A path the file system cannot even name (a lone surrogate) is no file.
    return false;
  }
}

}  // namespace

std::u16string QuoteWindowsArgument(std::u16string_view argument) {
  if (argument.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(argument);
  std::u16string quoted = u"\"";
  // Backslashes are held back as a count, because how many to write depends on the character that
  // follows the run.
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // For a\"b the count is 1 at the quote, so three backslashes and the quote are written:
    // "a\\\"b".
    if (c == u'"') {
      // Each backslash before a quote is doubled, and one more escapes it.
      quoted.append(backslashes * 2 + 1, u'\\');
      quoted += u'"';
    } else {
      // Before an ordinary character backslashes are literal: the one in C:\a b is written once.
      quoted.append(backslashes, u'\\');
      quoted += c;
    }
    backslashes = 0;
  }
  // Backslashes before the closing quote are doubled, so it stays a quote.
  quoted.append(backslashes * 2, u'\\');
  quoted += u'"';
  return quoted;
}

std::optional<std::vector<std::u16string>> SplitShellWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool in_word = false;  // also true for a word made only of quotes: '' is an empty word
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsWordSeparator(c)) {
      // The move leaves word in an unspecified state; the clear after it makes it empty for the
      // next word.
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == u'\\') {
      if (i + 1 == text.size()) {
        word += c;  // a backslash at the very end escapes nothing
      } else if (text[++i] != u'\n') {
        word += text[i];  // backslash and line break join lines: both vanish
      }
    } else if (c == u'\'') {
      const std::size_t close = text.find(u'\'', i + 1);
      if (close == std::u16string_view::npos) return std::nullopt;
      word.append(text.substr(i + 1, close - i - 1));
      // Leaves i on the closing quote, which the outer loop's increment then steps over.
      i = close;
    } else if (c == u'"') {
      for (++i;; ++i) {
        if (i == text.size()) return std::nullopt;
        const char16_t d = text[i];
        if (d == u'"') break;
        // Before any other character the backslash itself is kept: "a\$b\c" gives a$b\c.
        if (d == u'\\' && i + 1 < text.size()) {
          const char16_t next = text[i + 1];
          if (next == u'$' || next == u'`' || next == u'"' || next == u'\\') {
            word += next;
            ++i;
            continue;
          }
          if (next == u'\n') {
            ++i;
            continue;
          }
        }
        word += d;
      }
    } else {
      word += c;
    }
  }
  // The last word has no separator after it. Blank text yields an empty vector, distinct from the
  // nullopt of an open quote.
  if (in_word) words.push_back(std::move(word));
  return words;
}

bool IsUnicodeWhiteSpace(char16_t c) {
  for (const auto& [first, last] : kWhiteSpace) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

char16_t OptionSign(std::u16string_view url, LaunchPlatform platform) {
  std::size_t i = 0;
  while (i < url.size() && IsUnicodeWhiteSpace(url[i])) ++i;
  if (i == url.size()) return 0;
  const char16_t first = url[i];
  if (first == u'-' || (first == u'/' && platform == LaunchPlatform::Windows)) return first;
  return 0;
}

std::u16string WindowsCommandLine(const LaunchCommand& command) {
  std::u16string line;
  for (std::size_t i = 0; i < command.argv.size(); ++i) {
    if (i == 0) {
      line = command.argv[0];
    } else {
      line.append(u" ").append(QuoteWindowsArgument(command.argv[i]));
    }
  }
  return line;
}

std::optional<LaunchCommand> BuildLaunchCommand(std::u16string_view browser_path, std::u16string_view url,
                                                FileOps& files, std::u16string& reason,
                                                LaunchPlatform platform) {
  LaunchCommand command;
  if (platform == LaunchPlatform::Windows) {
    if (browser_path.find_first_not_of(u" \t\r\n") == std::u16string_view::npos) {
      reason = kBrowserPathBlank;
      return std::nullopt;
    }
    command.argv = {std::u16string(browser_path), std::u16string(url)};
    return command;
  }
  // Tested before splitting, so an existing /opt/my browser/run stays one program instead of
  // becoming /opt/my and browser/run.
  if (NamesRegularFile(browser_path, files)) {
    command.argv.emplace_back(browser_path);
  } else {
    std::optional<std::vector<std::u16string>> words = SplitShellWords(browser_path);
    if (!words || words->empty()) {
      reason = words ? kBrowserPathBlank : kBrowserPathUnterminated;
      return std::nullopt;
    }
    command.argv = std::move(*words);
  }
  // An empty URL adds no argument here, while the Windows branch always stores the URL as the
  // second element.
  if (!url.empty()) command.argv.emplace_back(url);
  return command;
}

}  // namespace ostrel
