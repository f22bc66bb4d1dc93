#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/text_codec.hpp"

namespace ostrel {

// A link as a drop or an internet shortcut file gives it.
struct DroppedLink {
  std::u16string title;  // may be empty
  std::u16string url;

  friend bool operator==(const DroppedLink&, const DroppedLink&) = default;
};

// One format of dropped data, under the name its toolkit gives it, with its
// bytes exactly as the toolkit hands them over.
struct DropFormat {
  std::string name;
  std::string bytes;
};

// The formats LinkFromDrop reads, by name, and what their bytes hold.
namespace drop_format {
// UTF-16 in the machine's order (a byte order mark is honoured): the URL,
// LF, the title; further pairs may follow.
inline constexpr std::string_view kMozUrl = "text/x-moz-url";
// UTF-8 lines (CR LF); '#' starts a comment line; the first URL counts.
inline constexpr std::string_view kUriList = "text/uri-list";
// UTF-8: the URL, LF, the title.
inline constexpr std::string_view kNetscapeUrl = "_NETSCAPE_URL";
// UTF-8 text ("text/plain" with any parameters): a link when it is exactly
// one URL.
inline constexpr std::string_view kPlainText = "text/plain";
// Windows: the URL, NUL-terminated, in UTF-16LE or in the ANSI code page.
inline constexpr std::string_view kUrlW = "UniformResourceLocatorW";
inline constexpr std::string_view kUrlA = "UniformResourceLocator";
// Windows: FILEGROUPDESCRIPTORW/A, whose first file name ("Title.url")
// gives the title of the URL formats.
inline constexpr std::string_view kFileGroupDescriptorW = "FileGroupDescriptorW";
inline constexpr std::string_view kFileGroupDescriptorA = "FileGroupDescriptor";
// Windows: CF_UNICODETEXT, NUL-terminated UTF-16LE; a link when it is
// exactly one URL.
inline constexpr std::string_view kUnicodeText = "CF_UNICODETEXT";
}  // namespace drop_format

// The link that dropped data carries, from the best format that holds one:
// text/x-moz-url, _NETSCAPE_URL, UniformResourceLocatorW/A (titled from
// FileGroupDescriptorW/A), text/uri-list, then plain text. Links that are
// no address (javascript:, data:, place:) and text that is anything but one
// URL give nothing. `ansi` decodes the ANSI formats.
std::optional<DroppedLink> LinkFromDrop(const std::vector<DropFormat>& formats, const TextCodec& ansi);

// Whether a file is an internet shortcut by its name: ".url" (Windows) or
// ".desktop" (freedesktop), in any letter case.
bool IsShortcutFileName(std::u16string_view file_name);

// The link of an internet shortcut file: a ".url" file's [InternetShortcut]
// URL=, titled by the file name without ".url"; a ".desktop" file's
// [Desktop Entry] of Type=Link, its URL= titled by Name[ja_JP], Name[ja] or
// Name. Nothing for any other file, or one without a URL.
std::optional<DroppedLink> LinkFromShortcutFile(std::u16string_view file_name, std::string_view bytes,
                                                const TextCodec& ansi);

// The host of a URL ("https://user@www.example.com:8080/x" gives
// "www.example.com"), or empty when it has none.
std::u16string UrlHost(std::u16string_view url);

// The name an entry for the link starts with: its title, else the URL's
// host, else the URL itself.
std::u16string NameForLink(const DroppedLink& link);

}  // namespace ostrel
