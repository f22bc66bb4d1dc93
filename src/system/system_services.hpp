#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/ports/clock.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/large_pages.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// The system adapters of the core's ports, one set per platform (posix/ or
// win32/). Only the programs and the tests that exercise the real system
// call these; the core and the handlers receive them as references.

// The system's file layer. Lives for the whole program.
FileOps& SystemFileOps();

// The codec of this platform's ANSI code page. Lives for the whole program.
const TextCodec& SystemCodec();

// The system's local time and waits. Lives for the whole program.
Clock& SystemClock();

// Regions of large pages for the rows of the program's list, or null where
// the system gives a program none (the list then uses ordinary memory):
// on Linux when transparent huge pages are on for all memory or for memory
// a program asks for (madvise); never on Windows, whose large pages need a
// privilege that a user's program does not have. Lives for the whole
// program.
LargePages* SystemLargePages();

// The directory that holds the running program's executable, found from
// the executable itself, not from the current directory.
std::filesystem::path ExecutableDirectory();

// The running user's home directory as the system's user database records
// it (getpwuid), whatever HOME says; empty when the user has no entry there,
// and on Windows, which keeps no such home for the program.
std::string UserDatabaseHome();

// About how many bytes of memory the program may still take: the memory
// the system has free for it, and no more than its address-space limit
// (ulimit -v) leaves. A start compares its data file with this.
std::uint64_t AvailableMemory();

// Makes a write beyond the process's file size limit (ulimit -f) fail with
// its error, which a save reports, instead of ending the program with
// SIGXFSZ and every unsaved entry. Each program calls it first thing.
// Windows has no such signal: there it does nothing.
void IgnoreFileSizeSignal();

}  // namespace ostrel
