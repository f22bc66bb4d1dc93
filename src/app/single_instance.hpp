#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "app/ports/instance_channel.hpp"
#include "core/ports/clock.hpp"

namespace ostrel {

// The name of the channel of one address file: "Ostrel-" and 32 hexadecimal
// digits of a hash of the file's identity (FileOps::Identity), so that two
// spellings of one file meet and copies in different folders (portable
// copies) do not. Safe in a socket's, a mutex's and a window's name.
std::string InstanceName(std::string_view identity);

enum class StartDecision {
  Run,    // this process holds the file: it opens the window
  Shown,  // a running copy holds it and brought its window to the front: end with exit code 0
};

// How long a second start waits for the first to answer or to end: the
// first may still be starting, or closing.
inline constexpr int kShowTries = 25;
inline constexpr std::chrono::milliseconds kShowRetryPause{200};

// Decides a start: claims the file, or asks the copy that holds it to show
// its window. A copy that neither answers nor ends within the tries (hung)
// does not keep the user from the entries: this one runs beside it, and the
// merge at the close keeps both copies' entries.
StartDecision DecideStart(InstanceChannel& channel, Clock& clock);

}  // namespace ostrel
