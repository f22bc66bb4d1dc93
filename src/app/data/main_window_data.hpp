#pragma once

#include <array>
#include <string_view>

namespace ostrel {

// Command ids of the popup menu mnuPopup. None is 0, so that a menu that
// returns 0 for "nothing chosen" can never mean a command.
enum class MenuItem : int {
  None = 0,
  mnuAdd = 1,
  mnuEdit,
  mnuDelete,
  mnuOption,
  mnuAlwaysTopWindow,
  mnuOperaConv,
  mnuNetscapeConv,
  mnuVersion,
  mnuExit,
  mnuUndo,
  mnuBackupImport,
};

struct MenuEntry {
  MenuItem id;                  // None for a separator
  std::string_view name;        // the item's name: mnuAdd, mnuLines1, ...
  std::u16string_view caption;  // "&" marks the access key; "-" a separator
  // Greyed until the handlers say otherwise (mnuUndo: nothing to undo yet).
  bool greyed_at_start = false;
  bool IsSeparator() const { return id == MenuItem::None; }
};

// The items of mnuPopup, in menu order. No shortcut keys. At run time the
// check mark of mnuAlwaysTopWindow changes, and it is the always-on-top
// state; mnuUndo is greyed while there is nothing to undo.
inline constexpr std::array<MenuEntry, 14> kPopupMenu{{
    {MenuItem::mnuAdd, "mnuAdd", u"追加(&A)"},
    {MenuItem::mnuEdit, "mnuEdit", u"変更(&E)"},
    {MenuItem::mnuDelete, "mnuDelete", u"削除(&D)"},
    {MenuItem::mnuUndo, "mnuUndo", u"元に戻す(&U)", true},
    {MenuItem::None, "mnuLines1", u"-"},
    {MenuItem::mnuOption, "mnuOption", u"オプション(&O)"},
    {MenuItem::mnuAlwaysTopWindow, "mnuAlwaysTopWindow", u"常時最前面表示(&T)"},
    {MenuItem::None, "mnuLines2", u"-"},
    {MenuItem::mnuOperaConv, "mnuOperaConv", u"Opera Address Bookに変換(&P)"},
    {MenuItem::mnuNetscapeConv, "mnuNetscapeConv", u"Netscape Bookmarkに変換(&N)"},
    {MenuItem::mnuBackupImport, "mnuBackupImport", u"バックアップから読み込む(&B)…"},
    {MenuItem::None, "mnuLines3", u"-"},
    {MenuItem::mnuVersion, "mnuVersion", u"バージョン情報(&V)"},
    {MenuItem::mnuExit, "mnuExit", u"終了(&X)"},
}};

// The columns of lsvAddress, in order; widths in twips.
struct ColumnSpec {
  std::u16string_view caption;
  int width_twips;
};
inline constexpr std::array<ColumnSpec, 4> kListColumns{{
    {u"登録名", 990},
    {u"URL", 1700},
    {u"カテゴリ", 1000},
    {u"コメント", 1600},
}};

// Mouse buttons as MouseDown reports them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

}  // namespace ostrel
