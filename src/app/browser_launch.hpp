#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports/window_services.hpp"
#include "core/ports/file_ops.hpp"

namespace ostrel {

// How the browser path and an entry's URL become a process launch. The URL
// always reaches the browser as exactly one argument and never passes
// through a shell.

// The URL as one argument of a Windows command line, by the rules that
// CommandLineToArgvW and the C runtime read: quoted only when it holds a
// blank, a tab or a double quote; inside the quotes, a double quote is
// escaped with a backslash and the backslashes before it (or before the
// closing quote) are doubled. Any other text is returned unchanged.
std::u16string QuoteWindowsArgument(std::u16string_view argument);

// The words of `text` as a POSIX shell splits a command: blanks, tabs and
// line breaks separate words; single quotes keep everything up to the next
// single quote; double quotes group and keep a backslash only before $, `,
// ", \ and a line break; a backslash outside quotes keeps the next character
// as it is. Nothing is expanded: $, ~, * and the like are plain characters.
// An unterminated quote gives nullopt.
std::optional<std::vector<std::u16string>> SplitShellWords(std::u16string_view text);

// Which form of the launch to build: the one the program starts on this
// platform, or either, for tests of both on any platform.
enum class LaunchPlatform { Posix, Windows };
// The platform this program was built for (browser_launch_posix.cpp or
// browser_launch_win32.cpp, picked by CMake).
LaunchPlatform ThisPlatform();

// Whether the code unit has Unicode's White_Space property (every such
// character lies in the Basic Multilingual Plane).
bool IsUnicodeWhiteSpace(char16_t c);

// The sign that would make a browser read the URL as one of its options
// instead of an address, or 0 when there is none: the URL's first
// character that is not White_Space, when it is "-", or on Windows also "/"
// (Chromium-based browsers there take "/switch" as "--switch"). Browsers
// skip more than ASCII blanks before a switch, so every White_Space
// character is looked past.
char16_t OptionSign(std::u16string_view url, LaunchPlatform platform = ThisPlatform());

// The launch as `platform` starts it.
// Windows: the path as it stands, then the URL; the command line
// (WindowsCommandLine) is the path, one blank and the URL quoted as above,
// and the process launch splits it, so quotes and apostrophes in the path
// mean what Windows makes of them.
// POSIX: the path as one program when the whole path names an existing
// regular file, otherwise the path's shell words, and then the URL as one
// more argument unless it is empty.
// nullopt, with `reason` set to the text that says why, when the path gives
// no program to start: only blanks, or (POSIX) an unterminated quote.
std::optional<LaunchCommand> BuildLaunchCommand(std::u16string_view browser_path, std::u16string_view url,
                                                FileOps& files, std::u16string& reason,
                                                LaunchPlatform platform = ThisPlatform());

// The Windows command line of a launch: its first word as it stands, then
// each argument after one blank, quoted by QuoteWindowsArgument.
std::u16string WindowsCommandLine(const LaunchCommand& command);

}  // namespace ostrel
