#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// The most code units of one field that the list view shows. A field may
// hold megabytes; drawing, measuring and hit-testing such a text on every
// repaint would freeze the window, and no cell shows more than a screenful.
inline constexpr std::size_t kShownTextLimit = 4096;
inline constexpr char16_t kShownTextEllipsis = u'…';

// What the list view shows of a field: the field itself when it fits in
// kShownTextLimit code units; otherwise its start, ending in "…", with
// kShownTextLimit code units in all. The cut never falls between the two
// halves of a surrogate pair. Only the view shows this: the list, the file
// and the exports keep the whole text.
inline std::u16string ShownText(std::u16string_view text) {
  if (text.size() <= kShownTextLimit) return std::u16string(text);
  std::size_t keep = kShownTextLimit - 1;
  const char16_t last = text[keep - 1];
  const char16_t next = text[keep];
  if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) --keep;
  std::u16string shown(text.substr(0, keep));
  shown += kShownTextEllipsis;
  return shown;
}

}  // namespace ostrel
