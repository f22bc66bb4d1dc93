#pragma once

#include <string>
#include <string_view>

#include "app/data/edit_form_data.hpp"

namespace ostrel {

// The name a screen reader says for a caption: the caption without the
// "&" that marks its access key ("&&" stands for one "&"), as the system's
// own accessibility layer strips it. "登録名(&N)" is "登録名(N)".
inline std::u16string AccessibleName(std::u16string_view caption) {
  std::u16string name;
  name.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // A mark is dropped and the character after it kept as it is, so "&&"
    // leaves one "&"; a mark at the end has nothing to mark.
    if (caption[i] == u'&' && ++i == caption.size()) break;
    name += caption[i];
  }
  return name;
}

// The name of a control of the entry dialog: a label and a button by their
// own caption, a text box by the label of its field, which is what
// precedes it in tab order.
inline std::u16string AccessibleName(const EditControlSpec& control) {
  if (control.kind == ControlKind::TextBox) {
    for (const EditControlSpec& other : kEditControls) {
      if (other.kind == ControlKind::Label && other.field == control.field)
        return AccessibleName(other.caption);
    }
    return {};
  }
  return AccessibleName(control.caption);
}

}  // namespace ostrel
