#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The cause of a failed system call as the user reads it in a message: the
// usual causes in Japanese, like the rest of the message; any other the C
// library's own text in the C locale (plain ASCII, whatever locale the
// toolkit set).
std::u16string ErrorCause(int error);

// The causes this file layer finds itself, without a system call failing.
inline constexpr std::u16string_view kNotRegularFileCause = u"通常のファイルではありません。";
inline constexpr std::u16string_view kReadOnlyFileCause = u"ファイルが読み取り専用です。";
// A save that cannot give the new file the old one's owner and group, or
// its permissions; the system's cause follows.
inline constexpr std::u16string_view kOwnerNotKeptCause =
    u"新しいファイルを元のファイルと同じ所有者とグループにできません。";
inline constexpr std::u16string_view kModeNotKeptCause =
    u"新しいファイルに元のファイルと同じアクセス許可を付けられません。";

}  // namespace ostrel
