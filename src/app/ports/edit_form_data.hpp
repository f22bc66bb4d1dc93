#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/ports/window_services.hpp"

namespace ostrel {

enum class ControlKind { Label, TextBox, Button };

// One control of frmEdit; positions and sizes in twips.
struct EditControlSpec {
  std::string_view name;
  ControlKind kind;
  std::u16string_view caption;  // "&" marks the access key
  int left, top, width, height;
  int tab_index;
  std::optional<EditField> field;  // the text box a label or box belongs to
  bool is_default = false;         // Command1: Enter in any box presses it
};

inline constexpr int kEditClientWidth = 5865;   // twips
inline constexpr int kEditClientHeight = 1860;  // twips
inline constexpr std::u16string_view kEditDesignCaption = u"Form1";

// Controls of frmEdit in tab order. A label's access key moves the focus to
// the text box that follows it. No button is bound to Escape.
inline constexpr std::array<EditControlSpec, 10> kEditControls{{
    {"lblName", ControlKind::Label, u"登録名(&N)", 90, 90, 1455, 285, 0, EditField::Name},
    {"txtName", ControlKind::TextBox, u"", 1530, 90, 4245, 285, 1, EditField::Name},
    {"lblURL", ControlKind::Label, u"URL(&U)", 90, 360, 1455, 285, 2, EditField::URL},
    {"txtURL", ControlKind::TextBox, u"", 1530, 360, 4245, 285, 3, EditField::URL},
    {"lblCategory", ControlKind::Label, u"カテゴリ(&C)", 90, 630, 1455, 285, 4, EditField::Category},
    {"txtCategory", ControlKind::TextBox, u"", 1530, 630, 4245, 285, 5, EditField::Category},
    {"lblComment", ControlKind::Label, u"コメント(&O)", 90, 900, 1455, 285, 6, EditField::Comment},
    {"txtComment", ControlKind::TextBox, u"", 1530, 900, 4245, 285, 7, EditField::Comment},
    {"Command1", ControlKind::Button, u"&OK", 4410, 1350, 1365, 375, 8, std::nullopt, true},
    {"Command2", ControlKind::Button, u"キャンセル", 3150, 1350, 1275, 375, 9, std::nullopt},
}};

}  // namespace ostrel
