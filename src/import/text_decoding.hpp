#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Decoders for the files and drop data that the import reads. None of them
// fails: what cannot be decoded becomes U+FFFD, so a damaged file still
// gives whatever it holds intact.

// UTF-8. An invalid or cut sequence becomes one U+FFFD per byte it spans.
void DecodeUtf8(std::string_view bytes, std::u16string& out);
bool IsValidUtf8(std::string_view bytes);

// windows-1252, which is also what documents labelled ISO-8859-1 or
// US-ASCII hold in practice. The five bytes it leaves undefined keep their
// Latin-1 value.
void DecodeWindows1252(std::string_view bytes, std::u16string& out);

// UTF-16 in either byte order; an odd last byte becomes U+FFFD.
void DecodeUtf16(std::string_view bytes, bool big_endian, std::u16string& out);

// Appends HTML text: named entities (the common ones) and numeric
// references decoded, CR LF, CR, LF and TAB each written as one blank, also
// when a reference names them. An entity it does not know stays as written.
void AppendHtmlText(std::u16string_view raw, std::u16string& out);
// The same on UTF-8 bytes, decoded as DecodeUtf8 decodes them: the same as
// AppendHtmlText of their DecodeUtf8, in one pass.
void AppendHtmlTextUtf8(std::string_view raw, std::u16string& out);
// The same two written at `out`, which has room for raw.size() units (a
// text never decodes to more units than it has bytes or units); they return
// the end of what they wrote.
char16_t* WriteHtmlText(std::u16string_view raw, char16_t* out);
char16_t* WriteHtmlTextUtf8(std::string_view raw, char16_t* out);

// ASCII letters folded to lower case, nothing else changed.
char16_t AsciiLower(char16_t c);
bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsAsciiNoCase(std::u16string_view a, std::string_view ascii);
bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view prefix);

// Whether a link is one the list should not hold: a script (javascript:),
// inline data (data:) or a browser's own query (place:). Leading blanks and
// control characters are ignored, as browsers ignore them.
bool IsNonAddressLink(std::u16string_view url);

}  // namespace ostrel
