// What a screen reader finds in the entry dialog and the list: each text
// box is named by the label that precedes it in tab order, which is how
// the system's accessibility layer names an edit control; the buttons by
// their captions; the list's columns by their header items. And the focus
// is drawn on every box and button as soon as the dialog opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data/accessible_names.hpp"
#include "app/data/edit_form_data.hpp"
#include "app/data/main_window_data.hpp"
#include "app/frm_edit.hpp"
#include "core/address_list.hpp"
#include "gui/win32/win32_entry_dialog.hpp"
#include "gui/win32/win32_main_window.hpp"
#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"
#include "ui_script.hpp"

namespace ostrel::testing {
namespace {

using win32::FromWide;
using win32::Wide;

std::wstring WideOf(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

TEST(AccessibilityWinTest, EachBoxIsPrecededByItsLabelAndEveryControlIsNamed) {
  win32::Win32EntryDialog dialog(nullptr);
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(layout_entry.name);
    const HWND control = dialog.Control(layout_entry.name);
    const std::wstring name = WideOf(AccessibleName(layout_entry));
    if (layout_entry.kind == ControlKind::TextBox) {
      const HWND label = GetWindow(control, GW_HWNDPREV);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(ClassOf(label), L"Static");
      EXPECT_EQ(WideOf(AccessibleName(FromWide(WindowText(label)))), name);
    }
    if (layout_entry.kind != ControlKind::TextBox) {
      EXPECT_EQ(WideOf(AccessibleName(FromWide(WindowText(control)))), name);
    }
  }
}

TEST(AccessibilityWinTest, TheListsHeaderItemsNameItsColumns) {
  AddressList list;
  win32::Win32MainWindow window(GetModuleHandleW(nullptr), list);
  const HWND header = reinterpret_cast<HWND>(SendMessageW(window.list_hwnd(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(kListColumns.size()));
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    SCOPED_TRACE(i);
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::wstring(text), WideOf(AccessibleName(kListColumns[i].caption)));
    wchar_t column_text[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = column_text;
    column.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(window.list_hwnd(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::wstring(column_text), std::wstring(text));
  }
}

// The UI-state changes the dialog is asked for.
LRESULT CALLBACK RecordUiState(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                               DWORD_PTR data) {
  if (message == WM_CHANGEUISTATE) reinterpret_cast<std::vector<WPARAM>*>(data)->push_back(wparam);
  return DefSubclassProc(window, message, wparam, lparam);
}

TEST(AccessibilityWinTest, TheFocusIsDrawnOnEveryBoxAndButtonFromTheStart) {
  win32::Win32EntryDialog dialog(nullptr);
  FrmEdit handlers(dialog);  // Cancel hides the dialog
  std::vector<WPARAM> changes;
  SetWindowSubclass(dialog.hwnd(), &RecordUiState, 1, reinterpret_cast<DWORD_PTR>(&changes));
  // As after opening with the mouse: the system would hide focus
  // rectangles until a key is pressed. (Wine keeps no such state; Windows
  // does, and there every control is asked too.)
  SendMessageW(dialog.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  const bool kept = (SendMessageW(dialog.Control("Command1"), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
  changes.clear();
  UiScript script;
  script.Then(
      "shown", [&] { return IsWindowVisible(dialog.hwnd()) != FALSE; },
      [&] {
        for (const EditControlSpec& layout_entry : kEditControls) {
          if (layout_entry.kind == ControlKind::Label) continue;
          SCOPED_TRACE(layout_entry.name);
          const HWND control = dialog.Control(layout_entry.name);
          EXPECT_NE(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP, 0) << "Tab reaches it";
          if (kept) {
            EXPECT_EQ(SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0)
                << "its focus is hidden";
          }
        }
        PostMessageW(dialog.Control("Command2"), BM_CLICK, 0, 0);
      });
  script.Run([&] { dialog.ShowModal(); });
  EXPECT_TRUE(script.done());
  RemoveWindowSubclass(dialog.hwnd(), &RecordUiState, 1);
  ASSERT_FALSE(changes.empty()) << "the dialog never cleared the hidden focus";
  EXPECT_EQ(LOWORD(changes.front()), UIS_CLEAR);
  EXPECT_NE(HIWORD(changes.front()) & UISF_HIDEFOCUS, 0);
}

}  // namespace
}  // namespace ostrel::testing
