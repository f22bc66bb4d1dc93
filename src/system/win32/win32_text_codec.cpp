// The text codec on the system's ANSI code page (CP_ACP).
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "core/ports/text_codec.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
namespace {

// Code page 932 as its published table defines it leaves the single bytes
// 0x80, 0xA0 and 0xFD to 0xFF undefined. Windows decodes them to U+0080
// and private-use stand-ins all the same; they are treated as the invalid
// bytes they are, so that a file reads the same here as on Linux.
bool IsCp932StandIn(char16_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

// IANA names of the ANSI code pages, as documents declare their charset.
std::string CharsetNameOf(UINT code_page) {
  switch (code_page) {
    case 932:
      return "Shift_JIS";
    case 936:
      return "GBK";
    case 949:
      return "EUC-KR";
    case 950:
      return "Big5";
    case 874:
      return "windows-874";
    case CP_UTF8:
      return "UTF-8";
    default:
      break;
  }
  return "windows-" + std::to_string(code_page);
}

class AnsiCodec final : public TextCodec {
 public:
  AnsiCodec() : code_page_(GetACP()), charset_(CharsetNameOf(code_page_)) {
    CPINFO info{};
    if (GetCPInfo(code_page_, &info) && info.MaxCharSize > 0) max_char_bytes_ = info.MaxCharSize;
  }

  void Decode(std::string_view bytes, std::u16string& out) const override {
    // The whole text at once when it is valid; otherwise character by
    // character, so that each invalid byte becomes its own code unit.
    if (bytes.empty() || DecodeStrict(bytes, out)) return;
    std::size_t i = 0;
    while (i < bytes.size()) {
      std::size_t length = 0;
      const std::size_t longest = std::min(max_char_bytes_, bytes.size() - i);
      for (std::size_t n = 1; n <= longest; ++n) {
        if (DecodeStrict(bytes.substr(i, n), out)) {
          length = n;
          break;
        }
      }
      if (length == 0) {
        out.push_back(KeptRawUnit(static_cast<unsigned char>(bytes[i])));  // a byte that is no character
        length = 1;
      }
      i += length;
    }
  }

  // Straight into the caller's memory when every byte belongs to a valid
  // character (one call of the system, which writes no more units than
  // bytes); any other text goes character by character through Decode.
  std::size_t DecodeInto(std::string_view bytes, char16_t* out, bool* exact) const override {
    if (bytes.empty()) return 0;
    if (bytes.size() > INT_MAX) return TextCodec::DecodeInto(bytes, out, exact);
    const int in_size = static_cast<int>(bytes.size());
    const int written = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), in_size,
                                            reinterpret_cast<wchar_t*>(out), in_size);
    if (written <= 0 || (code_page_ == 932 && std::any_of(out, out + written, IsCp932StandIn)))
      return TextCodec::DecodeInto(bytes, out, exact);
    const auto units = static_cast<std::size_t>(written);
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (exact != nullptr && *exact && !ascii) {
      // As DecodeExact: the text encoded back must be the same bytes.
      thread_local std::string back;
      back.clear();
      const std::u16string_view text(out, units);
      *exact = Encode(text, back) == text.size() && back == bytes;
    }
    return units;
  }

  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    std::size_t i = 0;
    while (i < text.size()) {
      // A run of ordinary characters: code units up to the next lone surrogate.
      std::size_t end = i;
      while (end < text.size()) {
        const char16_t c = text[end];
        if (IsHighSurrogate(c) && end + 1 < text.size() && IsLowSurrogate(text[end + 1])) {
          end += 2;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
          break;
        } else {
          ++end;
        }
      }
      if (end > i && !EncodeStrict(text.substr(i, end - i), out)) {
        // Something in the run cannot be held: find the first such character.
        while (i < end) {
          const std::size_t width = IsHighSurrogate(text[i]) ? 2 : 1;
          if (!EncodeStrict(text.substr(i, width), out)) return i;
          i += width;
        }
      }
      i = end;
      if (i < text.size()) {
        if (!IsKeptRawByte(text[i])) return i;  // any other lone surrogate
        out.push_back(RawByteOf(text[i]));
        ++i;
      }
    }
    return text.size();
  }

  std::string_view CharsetName() const override { return charset_; }

 private:
  // Appends the characters of `bytes` when every byte belongs to a valid
  // character; otherwise appends nothing and returns false.
  bool DecodeStrict(std::string_view bytes, std::u16string& out) const {
    const std::size_t start = out.size();
    if (!DecodeSystem(bytes, out)) return false;
    if (code_page_ == 932) {
      for (std::size_t i = start; i < out.size(); ++i) {
        if (IsCp932StandIn(out[i])) {
          out.resize(start);
          return false;
        }
      }
    }
    return true;
  }

  // MultiByteToWideChar alone: false when it reports an invalid byte.
  bool DecodeSystem(std::string_view bytes, std::u16string& out) const {
    const int in_size = static_cast<int>(bytes.size());
    const int needed =
        MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), in_size, nullptr, 0);
    if (needed <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), in_size,
                                            reinterpret_cast<wchar_t*>(out.data() + start), needed);
    if (written != needed) {
      out.resize(start);
      return false;
    }
    return true;
  }

  // Appends the bytes of `text` when the code page holds every character
  // exactly (no best-fit look-alike, no default character).
  bool EncodeStrict(std::u16string_view text, std::string& out) const {
    if (code_page_ == 932) {
      for (char16_t c : text) {
        if (IsCp932StandIn(c)) return false;
      }
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int in_size = static_cast<int>(text.size());
    // UTF-8 knows no default character; it rejects only invalid input.
    const bool utf8 = code_page_ == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used_default_ptr = utf8 ? nullptr : &used_default;
    const int needed =
        WideCharToMultiByte(code_page_, flags, wide, in_size, nullptr, 0, nullptr, used_default_ptr);
    if (needed <= 0 || used_default) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    const int written = WideCharToMultiByte(code_page_, flags, wide, in_size, out.data() + start, needed,
                                            nullptr, used_default_ptr);
    if (written != needed || used_default) {
      out.resize(start);
      return false;
    }
    return true;
  }

  UINT code_page_;
  std::string charset_;
  std::size_t max_char_bytes_ = 2;  // the longest character in bytes
};

}  // namespace

const TextCodec& SystemCodec() {
  static const AnsiCodec codec;
  return codec;
}

}  // namespace ostrel
