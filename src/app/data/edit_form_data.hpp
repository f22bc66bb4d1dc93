#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ostrel {

// The text boxes of the entry dialog frmEdit.
enum class EditField { Name, URL, Category, Comment };

enum class ControlKind { Label, TextBox, Button };

// What a button does: OK is the default button, so that Enter in any box
// presses it; Cancel discards. No button is bound to Escape.
enum class ButtonRole { None, Ok, Cancel };

// One control of frmEdit; positions and sizes in twips.
struct EditControlSpec {
  std::string_view name;
  ControlKind kind;
  std::u16string_view caption;  // "&" marks the access key
  int left, top, width, height;
  std::optional<EditField> field;  // the text box a label or box belongs to
  ButtonRole role = ButtonRole::None;
};

inline constexpr int kEditClientWidth = 5865;   // twips
inline constexpr int kEditClientHeight = 1860;  // twips

// Controls of frmEdit in tab order, which is also the order they are
// created in: a label's access key moves the focus to the text box that
// follows it. The caller gives the dialog its caption before showing it.
inline constexpr std::array<EditControlSpec, 10> kEditControls{{
    {"lblName", ControlKind::Label, u"登録名(&N)", 90, 90, 1455, 285, EditField::Name},
    {"txtName", ControlKind::TextBox, u"", 1530, 90, 4245, 285, EditField::Name},
    {"lblURL", ControlKind::Label, u"URL(&U)", 90, 360, 1455, 285, EditField::URL},
    {"txtURL", ControlKind::TextBox, u"", 1530, 360, 4245, 285, EditField::URL},
    {"lblCategory", ControlKind::Label, u"カテゴリ(&C)", 90, 630, 1455, 285, EditField::Category},
    {"txtCategory", ControlKind::TextBox, u"", 1530, 630, 4245, 285, EditField::Category},
    {"lblComment", ControlKind::Label, u"コメント(&O)", 90, 900, 1455, 285, EditField::Comment},
    {"txtComment", ControlKind::TextBox, u"", 1530, 900, 4245, 285, EditField::Comment},
    {"Command1", ControlKind::Button, u"&OK", 4410, 1350, 1365, 375, std::nullopt, ButtonRole::Ok},
    {"Command2", ControlKind::Button, u"キャンセル", 3150, 1350, 1275, 375, std::nullopt, ButtonRole::Cancel},
}};

}  // namespace ostrel
