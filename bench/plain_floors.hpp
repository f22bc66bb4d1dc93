#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace ostrel::bench {

// The floors of the speed suite: the simplest correct code for the work
// that each operation does, written here once and never shared with the
// program, so that the program's own code is always measured against
// something it did not choose.

// Code page 932 by two flat tables read from glibc's iconv at start: one
// look-up a character, sixteen ASCII bytes at a time. Bytes that are no
// character become U+DC00 + byte, and those units encode back to the byte,
// as the program keeps them; units the code page cannot hold become '?'.
class PlainCp932 {
 public:
  PlainCp932();

  // Decodes n bytes into out, which has room for n units; returns the units.
  std::size_t Decode(const unsigned char* in, std::size_t n, char16_t* out) const;
  // Encodes n units into out, which has room for 2n bytes; returns the bytes.
  std::size_t Encode(const char16_t* in, std::size_t n, char* out) const;

 private:
  std::vector<char16_t> single_;  // 256: the unit of a byte alone, 0 for a lead byte
  std::vector<char16_t> pair_;    // 65536: lead << 8 | trail to its unit, 0 if none
  std::vector<std::uint16_t> encode_;  // 65536: 0x100 | byte, or lead << 8 | trail
};

// UTF-8 to UTF-16 (out: room for n units) and back (out: room for 3n
// bytes); an invalid byte becomes U+FFFD, a lone surrogate U+FFFD.
std::size_t PlainUtf8Decode(const unsigned char* in, std::size_t n, char16_t* out);
std::size_t PlainUtf8Encode(const char16_t* in, std::size_t n, char* out);

// A fresh buffer of `size` bytes, from the system, untouched.
struct FreshBytes {
  explicit FreshBytes(std::size_t size);
  ~FreshBytes();
  FreshBytes(const FreshBytes&) = delete;
  FreshBytes& operator=(const FreshBytes&) = delete;
  char* data;
  std::size_t size;
};

// read(2) of a whole file into a fresh buffer; returns its size.
std::size_t PlainReadFile(const std::filesystem::path& path, FreshBytes& out);

// open(O_TRUNC), write(2), fsync, close: the bytes on the disk.
void PlainWriteFile(const std::filesystem::path& path, std::string_view bytes);

// The same into a temporary file beside `target`, renamed over it.
void PlainWriteAndRename(const std::filesystem::path& target, std::string_view bytes);

}  // namespace ostrel::bench
