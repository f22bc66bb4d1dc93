#pragma once

#include <filesystem>

#include "core/ports/clock.hpp"
#include "core/ports/file_ops.hpp"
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

// The directory that holds the running program's executable, found from
// the executable itself, not from the current directory.
std::filesystem::path ExecutableDirectory();

// Makes a write beyond the process's file size limit (ulimit -f) fail with
// its error, which a save reports, instead of ending the program with
// SIGXFSZ and every unsaved entry. Each program calls it first thing.
// Windows has no such signal: there it does nothing.
void IgnoreFileSizeSignal();

}  // namespace ostrel
