#include "core/entry_hash.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ostrel {
namespace {

// MurmurHash3's 128-bit x64 round. The byte order of the machine does not
// matter: the hashes never leave the process.
constexpr std::uint64_t kC1 = 0x87C37B91114253D5ULL;
constexpr std::uint64_t kC2 = 0x4CF5AD432745937FULL;

constexpr std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

constexpr std::uint64_t FinalMix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDULL;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ULL;
  k ^= k >> 33;
  return k;
}

struct HashState {
  std::uint64_t h1 = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h2 = 0xD1B54A32D192ED03ULL;

  void Block(std::uint64_t k1, std::uint64_t k2) {
    k1 *= kC1;
    k1 = Rotl(k1, 31);
    k1 *= kC2;
    h1 ^= k1;
    h1 = Rotl(h1, 27);
    h1 += h2;
    h1 = h1 * 5 + 0x52DCE729;
    k2 *= kC2;
    k2 = Rotl(k2, 33);
    k2 *= kC1;
    h2 ^= k2;
    h2 = Rotl(h2, 31);
    h2 += h1;
    h2 = h2 * 5 + 0x38495AB5;
  }

  // The bytes in blocks of sixteen, the last one padded with zeros.
  void Bytes(const char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      std::uint64_t k1;
      std::uint64_t k2;
      std::memcpy(&k1, data + i, 8);
      std::memcpy(&k2, data + i + 8, 8);
      Block(k1, k2);
    }
    unsigned char tail[16] = {};
    if (size > i) std::memcpy(tail, data + i, size - i);
    std::uint64_t k1;
    std::uint64_t k2;
    std::memcpy(&k1, tail, 8);
    std::memcpy(&k2, tail + 8, 8);
    Block(k1, k2);
  }

  EntryHash Finish() {
    h1 += h2;
    h2 += h1;
    h1 = FinalMix(h1);
    h2 = FinalMix(h2);
    h1 += h2;
    h2 += h1;
    return EntryHash{h1, h2};
  }
};

}  // namespace

EntryHash HashTexts(const AddressTexts& texts) {
  HashState state;
  for (std::size_t f = 0; f < texts.size(); ++f) {
    state.Bytes(reinterpret_cast<const char*>(texts[f].data()), texts[f].size() * sizeof(char16_t));
    state.Block(static_cast<std::uint64_t>(texts[f].size()), f);
  }
  return state.Finish();
}

EntryHash HashBytes(std::string_view bytes) {
  // Two rounds side by side, over every other block of sixteen bytes, so
  // that the processor works on both at once; the second one's result is
  // the first one's last block.
  HashState a;
  HashState b;
  b.h1 = 0xBF58476D1CE4E5B9ULL;
  b.h2 = 0x94D049BB133111EBULL;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  const auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  for (; i + 32 <= size; i += 32) {
    a.Block(word(data + i), word(data + i + 8));
    b.Block(word(data + i + 16), word(data + i + 24));
  }
  // The last bytes as four words, zeros after the end.
  std::uint64_t last[4];
  if (std::endian::native == std::endian::little && size >= 8) {
    // Each word from eight bytes of the line that end where its bytes do,
    // shifted down: no copy to a buffer and back (whose loads would wait
    // for its stores) and no branch on the length. A word with no bytes
    // reads the line's start and is zero.
    const std::size_t rest = size - i;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t start = 8 * j;
      const std::size_t n = rest > start ? std::min<std::size_t>(rest - start, 8) : 0;
      const std::uint64_t w = word(n > 0 ? data + i + start + n - 8 : data);
      last[j] = n > 0 ? w >> (64 - 8 * n) : 0;
    }
  } else {
    char tail[32] = {};
    if (size > i) std::memcpy(tail, data + i, size - i);
    for (std::size_t j = 0; j < 4; ++j) last[j] = word(tail + 8 * j);
  }
  a.Block(last[0], last[1]);
  b.Block(last[2], last[3]);
  const EntryHash second = b.Finish();
  a.Block(second.low, second.high);
  // Closed by the length, and by a number no text hash uses there.
  a.Block(static_cast<std::uint64_t>(size), 0xB7);
  return a.Finish();
}

}  // namespace ostrel
