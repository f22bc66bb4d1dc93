#include "core/address_file.hpp"

#include <array>

#include "core/safe_file.hpp"

namespace ostrel {
namespace {

// The data file holds one entry per line: Name,URL,Category,Comment in the
// code page, each line ended by CR LF. Fields are written as they are, which
// is the form every existing file has.
//
// An entry that this form cannot carry (a comma, CR or LF in a field, a
// character the code page cannot hold, or bytes that would read back as
// something else) is written in an escaped line instead:
//
//   0x81 '%' Name ',' URL ',' Category ',' Comment CR LF
//
// where, inside the fields, "%25" stands for '%', "%2C" for ',', "%0D" for
// CR, "%0A" for LF and "%uXXXX" (four hex digits) for any one code unit. The
// marker 0x81 '%' is a lead byte followed by a byte that cannot end it, which
// no conversion into the code page ever produces, so a classic line is never
// read as an escaped one, and nothing in a classic line is ever unescaped.
constexpr std::string_view kEscapedMarker = "\x81%";

constexpr std::array<Column, 4> kFileColumns = {Column::Name, Column::URL, Column::Category, Column::Comment};

bool IsRawByteUnit(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

void AppendHex4(std::u16string& out, char16_t c) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u"%u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// One field in the escaped form: every code unit that the code page cannot
// hold as itself becomes %uXXXX.
void AppendEscapedField(std::u16string_view field, const TextCodec& codec, std::u16string& out) {
  std::string probe;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char16_t c = field[i];
    switch (c) {
      case u'%': out += u"%25"; continue;
      case u',': out += u"%2C"; continue;
      case u'\r': out += u"%0D"; continue;
      case u'\n': out += u"%0A"; continue;
      default: break;
    }
    probe.clear();
    if (IsRawByteUnit(c) || (c >= 0xD800 && c <= 0xDFFF) || codec.Encode(std::u16string_view(&c, 1), probe) != 1) {
      AppendHex4(out, c);
    } else {
      out += c;
    }
  }
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Undoes AppendEscapedField. A '%' that starts no known escape stays as it is.
std::u16string UnescapeField(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') {
      out += s[i];
      continue;
    }
    const std::u16string_view rest = s.substr(i + 1);
    if (rest.size() >= 5 && rest[0] == u'u') {
      int v = 0;
      for (std::size_t k = 1; k < 5 && v >= 0; ++k) {
        const int h = HexValue(rest[k]);
        v = h < 0 ? -1 : v * 16 + h;
      }
      if (v >= 0) {
        out += static_cast<char16_t>(v);
        i += 5;
        continue;
      }
    }
    char16_t c = 0;
    if (rest.size() >= 2) {
      const std::u16string_view code = rest.substr(0, 2);
      if (code == u"25") c = u'%';
      else if (code == u"2C") c = u',';
      else if (code == u"0D") c = u'\r';
      else if (code == u"0A") c = u'\n';
    }
    if (c != 0) {
      out += c;
      i += 2;
    } else {
      out += u'%';
    }
  }
  return out;
}

// Writes the entry's classic line; false (with `out` as it was) when the
// classic form would not read back as the same four texts.
bool AppendClassicLine(const AddressEntry& entry, const TextCodec& codec, std::string& out) {
  const std::size_t start = out.size();
  bool raw_bytes = false;
  for (std::size_t f = 0; f < kFileColumns.size(); ++f) {
    const std::u16string& field = entry.Field(kFileColumns[f]);
    for (const char16_t c : field) {
      if (c == u',' || c == u'\r' || c == u'\n') {
        out.resize(start);
        return false;
      }
      raw_bytes = raw_bytes || IsRawByteUnit(c);
    }
    if (f > 0) out += ',';
    if (codec.Encode(field, out) != field.size()) {
      out.resize(start);
      return false;
    }
  }
  const std::string_view line(out.data() + start, out.size() - start);
  bool ok = line.substr(0, kEscapedMarker.size()) != kEscapedMarker;
  if (ok && raw_bytes) {
    // Bytes kept from an invalid sequence may join their new neighbours into
    // a valid character; only write them raw if they read back unchanged.
    std::u16string back;
    codec.Decode(line, back);
    std::u16string expected = entry.Name;
    for (std::size_t f = 1; f < kFileColumns.size(); ++f) {
      expected += u',';
      expected += entry.Field(kFileColumns[f]);
    }
    ok = back == expected;
  }
  if (!ok) out.resize(start);
  return ok;
}

void AppendEscapedLine(const AddressEntry& entry, const TextCodec& codec, std::string& out) {
  std::u16string text;
  for (std::size_t f = 0; f < kFileColumns.size(); ++f) {
    if (f > 0) text += u',';
    AppendEscapedField(entry.Field(kFileColumns[f]), codec, text);
  }
  out += kEscapedMarker;
  (void)codec.Encode(text, out);  // every code unit left is one the code page holds
}

// Splits `line` at commas into at most four fields; fields after the fourth
// are ignored and missing ones stay empty.
template <typename Char, typename Emit>
void SplitFields(std::basic_string_view<Char> line, Char comma, Emit emit) {
  std::size_t begin = 0;
  for (int f = 0; f < 4; ++f) {
    if (begin > line.size()) {
      emit(f, std::basic_string_view<Char>());
      continue;
    }
    std::size_t end = line.find(comma, begin);
    if (end == std::basic_string_view<Char>::npos) end = line.size();
    emit(f, line.substr(begin, end - begin));
    begin = end + 1;
  }
}

void AddLine(std::string_view line, AddressList& list, const TextCodec& codec) {
  std::array<std::u16string, 4> fields;
  if (line.substr(0, kEscapedMarker.size()) == kEscapedMarker) {
    std::u16string text;
    codec.Decode(line.substr(kEscapedMarker.size()), text);
    SplitFields<char16_t>(text, u',', [&](int f, std::u16string_view s) { fields[f] = UnescapeField(s); });
  } else {
    // A comma byte never ends a two-byte character in the code page, so the
    // bytes can be split before they are decoded.
    SplitFields<char>(line, ',', [&](int f, std::string_view s) { codec.Decode(s, fields[f]); });
  }
  AddressRow& row = list.Add(std::move(fields[0]));
  row.SetSubItems(1, std::move(fields[1]));
  row.SetSubItems(2, std::move(fields[2]));
  row.SetSubItems(3, std::move(fields[3]));
}

}  // namespace

std::filesystem::path AddressFilePath() {
  return ExecutableDirectory() / std::filesystem::path(std::u16string(kAddressFileName));
}

FileStamp StampOf(std::string_view bytes) {
  // FNV-1a: a cheap checksum that tells two different contents apart.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return FileStamp{bytes.size(), h};
}

std::string EncodeAddressFile(const AddressList& list, const TextCodec& codec) {
  std::string out;
  const std::int32_t count = list.Count();
  for (std::int32_t i = 1; i <= count; ++i) {
    const AddressEntry& entry = list.Item(i).Entry();
    if (!AppendClassicLine(entry, codec, out)) AppendEscapedLine(entry, codec, out);
    out += "\r\n";
  }
  return out;
}

void DecodeAddressFile(std::string_view bytes, AddressList& list, const TextCodec& codec) {
  list.BeginBulk();
  try {
    std::size_t begin = 0;
    while (begin < bytes.size()) {
      std::size_t end = bytes.find_first_of("\r\n", begin);
      if (end == std::string_view::npos) end = bytes.size();
      if (end > begin) AddLine(bytes.substr(begin, end - begin), list, codec);
      // A line ends at CR LF, a lone CR or a lone LF.
      begin = end + 1;
      if (end < bytes.size() && bytes[end] == '\r' && begin < bytes.size() && bytes[begin] == '\n') ++begin;
    }
  } catch (...) {
    list.EndBulk();
    throw;
  }
  list.EndBulk();
}

IoStatus ReadAddressFile(const std::filesystem::path& path, AddressList& list, const TextCodec& codec,
                         FileOps& files, FileStamp* stamp) {
  RemoveStaleTemporaries(path, files);
  std::string bytes;
  if (auto s = files.ReadAll(path, bytes); !s) {
    if (s.error().kind != IoError::Kind::NotFound) return s;
    if (auto c = files.CreateIfMissing(path); !c) return c;
    bytes.clear();
  }
  if (stamp != nullptr) *stamp = StampOf(bytes);
  DecodeAddressFile(bytes, list, codec);
  return IoStatus::Ok();
}

IoStatus WriteAddressFile(const std::filesystem::path& path, const AddressList& list, const TextCodec& codec,
                          FileOps& files) {
  return SaveFileSafely(path, EncodeAddressFile(list, codec), files);
}

}  // namespace ostrel
