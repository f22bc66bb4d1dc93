/*
 * Converts text between UTF-16 and code page 932 or UTF-8 with simple loops, and reads and writes
 * whole files with bare system calls. PlainCp932 asks iconv for every mapping once, in its
 * constructor, so that Decode and Encode only look up tables. All four converters first try a
 * helper that moves a block of ASCII, then handle one character. They do not check for room, so
 * the caller must size the output for the worst case.
 */
#include "plain_floors.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::bench {
namespace {

// One conversion by iconv of a short sequence; returns the output's size or -1.
int IconvOne(iconv_t cd, const char* in, std::size_t in_size, char* out, std::size_t out_size) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  std::size_t left = in_size;
  std::size_t room = out_size;
  // A lead byte on its own fails here as incomplete input, which is how the constructor finds the
  // bytes that need a partner.
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return -1;
  return static_cast<int>(out_size - room);
}

// Without the unsigned casts a byte such as 0x93 would sign-extend over the high half.
char16_t Unit(const char* le) {
  return static_cast<char16_t>(static_cast<unsigned char>(le[0]) | (static_cast<unsigned char>(le[1]) << 8));
}

void Fail(const char* what) { throw std::runtime_error(what); }

// Sixteen ASCII bytes at in[i] widened to units at out, both moved on; false
// (nothing done) when fewer than sixteen are left or one is not ASCII.
bool WidenSixteenAscii(const unsigned char* in, std::size_t n, std::size_t& i, char16_t*& out) {
#if defined(__SSE2__)
  if (i + 16 > n) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
  // The mask gathers the top bit of each byte, so one byte of 0x80 or more makes it non-zero.
  if (_mm_movemask_epi8(v) != 0) return false;
  // Interleaving with zeros makes little-endian units: byte 0x41 becomes 41 00.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
  i += 16;
  out += 16;
  return true;
#else
  (void)in, (void)n, (void)i, (void)out;
  return false;
#endif
}

// Eight units below 0x80 at in[i] narrowed to bytes at out, both moved on.
bool NarrowEightAscii(const char16_t* in, std::size_t n, std::size_t& i, char*& out) {
#if defined(__SSE2__)
  if (i + 8 > n) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
  // -128 is 0xFF80 in each lane, so the AND gives zero only for units below 0x80; eight such lanes
  // set all sixteen mask bits.
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-128)), _mm_setzero_si128())) != 0xFFFF)
    return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
  i += 8;
  out += 8;
  return true;
#else
  (void)in, (void)n, (void)i, (void)out;
  return false;
#endif
}

}  // namespace

// A zero in pair_ or encode_ means no mapping. encode_ holds a one-byte code as 0x100 | byte ('A'
// is 0x141) and a two-byte code as lead and trail (0x93FA), so a value below 0x200 tells Encode to
// write one byte.
PlainCp932::PlainCp932() : single_(256), pair_(65536), encode_(65536) {
  iconv_t dec = iconv_open("UTF-16LE", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-16LE");
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) Fail("no iconv CP932");
  char out[8];
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    // A byte that means nothing alone becomes a lone low surrogate, 0x81 giving 0xDC81, so its
    // value is not lost.
    single_[b] = IconvOne(dec, &in, 1, out, sizeof out) == 2 ? Unit(out) : static_cast<char16_t>(0xDC00 + b);
    // Bytes that convert alone, such as half-width katakana, are never leads, so pairs are tried
    // only for the others.
    if (b >= 0x80 && single_[b] == 0xDC00 + b) {
      for (int t = 0x40; t < 256; ++t) {
        const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
        if (IconvOne(dec, two, 2, out, sizeof out) == 2) pair_[(b << 8) | t] = Unit(out);
      }
    }
  }
  for (int c = 1; c < 0x10000; ++c) {
    const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const int n = IconvOne(enc, in, 2, out, sizeof out);
    if (n == 1) encode_[c] = static_cast<std::uint16_t>(0x100 | static_cast<unsigned char>(out[0]));
    if (n == 2)
      encode_[c] = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                              static_cast<unsigned char>(out[1]));
  }
  // Turns the units that stand for stray bytes back into those bytes: 0xDC81 is stored as 0x181
  // and written as 0x81.
  for (int b = 0x80; b < 0x100; ++b) encode_[0xDC00 + b] = static_cast<std::uint16_t>(0x100 | b);
  // Without the 0x100 mark, unit 0 would look unmapped and come out as '?'.
  encode_[0] = 0x100;
  iconv_close(dec);
  iconv_close(enc);
}

// Writes at most one unit per input byte. A lead without a fitting trail consumes only itself, so
// the next byte is decoded afresh.
std::size_t PlainCp932::Decode(const unsigned char* in, std::size_t n, char16_t* out) const {
  char16_t* const first = out;
  std::size_t i = 0;
  while (i < n) {
    // Trail bytes can lie in the ASCII range, but i is at a character boundary here, so an
    // all-ASCII block cannot split a pair.
    if (WidenSixteenAscii(in, n, i, out)) continue;
    const unsigned b = in[i];
    if (b < 0x80) {
      *out++ = static_cast<char16_t>(b);
      ++i;
    } else if (i + 1 < n && pair_[(b << 8) | in[i + 1]] != 0) {
      *out++ = pair_[(b << 8) | in[i + 1]];
      i += 2;
    } else {
      *out++ = single_[b];
      ++i;
    }
  }
  return static_cast<std::size_t>(out - first);
}

// Needs room for up to two bytes per unit.
std::size_t PlainCp932::Encode(const char16_t* in, std::size_t n, char* out) const {
  char* const first = out;
  std::size_t i = 0;
  while (i < n) {
    if (NarrowEightAscii(in, n, i, out)) continue;
    const std::uint16_t code = encode_[in[i++]];
    if (code == 0) {
      *out++ = '?';
    } else if (code < 0x200) {
      *out++ = static_cast<char>(code & 0xFF);
    } else {
      *out++ = static_cast<char>(code >> 8);
      *out++ = static_cast<char>(code & 0xFF);
    }
  }
  return static_cast<std::size_t>(out - first);
}

// Writes at most one unit per input byte. A byte that starts no complete sequence gives one U+FFFD
// and moves on by one; 0xC0 and 0xC1 are among these, as they could only begin overlong forms.
std::size_t PlainUtf8Decode(const unsigned char* in, std::size_t n, char16_t* out) {
  char16_t* const first = out;
  std::size_t i = 0;
  while (i < n) {
    if (WidenSixteenAscii(in, n, i, out)) continue;
    const unsigned b = in[i];
    // The bounds test comes first, so a sequence cut off at the end is not read past.
    const auto cont = [&](std::size_t k) { return i + k < n && (in[i + k] & 0xC0) == 0x80; };
    if (b < 0x80) {
      *out++ = static_cast<char16_t>(b);
      i += 1;
    } else if (b >= 0xC2 && b < 0xE0 && cont(1)) {
      *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (in[i + 1] & 0x3F));
      i += 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) {
      // E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042. Overlong forms and encoded surrogates become
      // a single U+FFFD for all three bytes.
      const unsigned c = ((b & 0x0F) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
      *out++ = (c < 0x800 || (c >= 0xD800 && c < 0xE000)) ? u'\uFFFD' : static_cast<char16_t>(c);
      i += 3;
    } else if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3)) {
      // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, split into 0xD83D and 0xDE00.
      const unsigned c = ((b & 0x07) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
                         (in[i + 3] & 0x3Fu);
      if (c < 0x10000 || c > 0x10FFFF) {
        *out++ = u'\uFFFD';
      } else {
        *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      i += 4;
    } else {
      *out++ = u'\uFFFD';
      i += 1;
    }
  }
  return static_cast<std::size_t>(out - first);
}

// Needs up to three bytes per unit; a surrogate pair takes four for its two units.
std::size_t PlainUtf8Encode(const char16_t* in, std::size_t n, char* out) {
  char* const first = out;
  std::size_t i = 0;
  while (i < n) {
    if (NarrowEightAscii(in, n, i, out)) continue;
    unsigned c = in[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < n && in[i] >= 0xDC00 && in[i] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i++] - 0xDC00u);
    } else if (c >= 0xD800 && c < 0xE000) {
      // An unpaired surrogate has no UTF-8 form, so the units PlainCp932 makes for stray bytes end
      // up as U+FFFD here.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return static_cast<std::size_t>(out - first);
}

// The bytes stay uninitialised, which spares a pass of zeroing. A size of 0 still asks for one
// byte, as malloc(0) may return null and would be taken for a failure.
FreshBytes::FreshBytes(std::size_t n) : data(static_cast<char*>(std::malloc(n == 0 ? 1 : n))), size(n) {
  if (data == nullptr) throw std::bad_alloc();
}

FreshBytes::~FreshBytes() { std::free(data); }

// Reads at most out.size bytes, going on after short reads; the count returned is lower when the
// file ends first.
std::size_t PlainReadFile(const std::filesystem::path& path, FreshBytes& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open the file");
  std::size_t done = 0;
  while (done < out.size) {
    const ssize_t got = ::read(fd, out.data + done, out.size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return done;
}

void PlainWriteFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create the file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each round continues from done.
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) Fail("cannot write the file");
    done += static_cast<std::size_t>(put);
  }
  // fsync comes before close, while the descriptor is still valid, so the data is flushed before
  // any rename.
  if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("cannot flush the file");
}

// The temporary sits beside the target, which keeps the rename within one directory, where it
// replaces the old file in one step.
void PlainWriteAndRename(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path temporary = target;
  temporary += ".floor.tmp";
  PlainWriteFile(temporary, bytes);
  if (::rename(temporary.c_str(), target.c_str()) != 0) Fail("cannot rename the file");
}

}  // namespace ostrel::bench
