#include "app/single_instance.hpp"

#include <cstdint>

namespace ostrel {
namespace {

// FNV-1a over the bytes, from the offset basis given.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

void AppendHex(std::string& out, std::uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) out += "0123456789abcdef"[(value >> shift) & 0xF];
}

}  // namespace

std::string InstanceName(std::string_view identity) {
  std::string name = "Ostrel-";
  AppendHex(name, Fnv1a(identity, 0xCBF29CE484222325ULL));
  // A second hash from another basis, over the bytes and their count.
  AppendHex(name, Fnv1a(identity, 0x84222325CBF29CE4ULL ^ identity.size()));
  return name;
}

StartDecision DecideStart(InstanceChannel& channel, Clock& clock) {
  for (int attempt = 1; attempt <= kShowTries; ++attempt) {
    if (attempt > 1) clock.Pause(kShowRetryPause);
    if (channel.Claim()) return StartDecision::Run;
    if (channel.AskToShow()) return StartDecision::Shown;
  }
  return StartDecision::Run;
}

}  // namespace ostrel
