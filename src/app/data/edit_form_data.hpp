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
inline constexpr int kEditClientHeight = 1965;  // twips

// The text the dialogs are drawn in: 9 points. A line of it takes up to
// 1.45 em from ascent to descent in the Japanese faces the systems pick
// (Noto Sans CJK 1.448, MS UI Gothic 1.0); each row of the layout holds
// that line, its border and a pixel's gap on both sides at any DPI.
inline constexpr int kDialogFontPoints = 9;
inline constexpr double kDialogLineEms = 1.45;

// Controls of frmEdit in tab order, which is also the order they are
// created in: a label's access key moves the focus to the text box that
// follows it. The caller gives the dialog its caption before showing it.
// No two controls overlap, not even by their borders: the rows are 330
// twips apart and as tall, each label ends where its box begins, and the
// buttons stand 90 twips apart and 90 below the last row.
inline constexpr std::array<EditControlSpec, 10> kEditControls{{
    {"lblName", ControlKind::Label, u"登録名(&N)", 90, 90, 1440, 330, EditField::Name},
    {"txtName", ControlKind::TextBox, u"", 1530, 90, 4245, 330, EditField::Name},
    {"lblURL", ControlKind::Label, u"URL(&U)", 90, 420, 1440, 330, EditField::URL},
    {"txtURL", ControlKind::TextBox, u"", 1530, 420, 4245, 330, EditField::URL},
    {"lblCategory", ControlKind::Label, u"カテゴリ(&C)", 90, 750, 1440, 330, EditField::Category},
    {"txtCategory", ControlKind::TextBox, u"", 1530, 750, 4245, 330, EditField::Category},
    {"lblComment", ControlKind::Label, u"コメント(&O)", 90, 1080, 1440, 330, EditField::Comment},
    {"txtComment", ControlKind::TextBox, u"", 1530, 1080, 4245, 330, EditField::Comment},
    {"Command1", ControlKind::Button, u"&OK", 4410, 1500, 1365, 375, std::nullopt, ButtonRole::Ok},
    {"Command2", ControlKind::Button, u"キャンセル", 3045, 1500, 1275, 375, std::nullopt, ButtonRole::Cancel},
}};

}  // namespace ostrel
