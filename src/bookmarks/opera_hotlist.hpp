#pragma once

#include <string_view>

// The names of the Opera hotlist, one table for the writer (export/) and the
// reader (import/). A hotlist is a first line, an options line, then blocks:
// a line "#" and the block's type, then its indented KEY=value lines; a line
// "-" closes the innermost folder. All of it is ASCII.
namespace ostrel::opera_hotlist {

// The first line starts so; the writer adds its version, " 2.0".
inline constexpr std::string_view kTitle = "Opera Hotlist version";
inline constexpr std::string_view kOptions = "Options:";

inline constexpr char kBlockMark = '#';
inline constexpr std::string_view kFolderBlock = "FOLDER";
inline constexpr std::string_view kUrlBlock = "URL";
// As Opera spells it; the reader also takes the dictionary's spelling.
inline constexpr std::string_view kSeparatorBlock = "SEPERATOR";
inline constexpr std::string_view kFolderClose = "-";

inline constexpr std::string_view kNameKey = "NAME";
inline constexpr std::string_view kUrlKey = "URL";
inline constexpr std::string_view kDescriptionKey = "DESCRIPTION";
inline constexpr std::string_view kCreatedKey = "CREATED";
inline constexpr std::string_view kPersonalBarKey = "PERSONALBAR_POS";
inline constexpr std::string_view kTrashFolderKey = "TRASH FOLDER";

}  // namespace ostrel::opera_hotlist
