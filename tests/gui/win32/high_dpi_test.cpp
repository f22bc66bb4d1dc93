// The entry dialog and the main window at the DPI of the run (96, and 144
// in the second run under Wine) and after a move to a monitor of another
// DPI (WM_DPICHANGED): every rectangle is the layout's twips at that DPI,
// nothing is cut off, and the placement stays in twips both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/data/accessible_names.hpp"
#include "app/data/edit_form_data.hpp"
#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "core/address_list.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/win32_entry_dialog.hpp"
#include "gui/win32/win32_main_window.hpp"
#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::testing {
namespace {

using win32::Wide;

// The DPI this run was started at, or 0 when it does not say.
UINT ExpectedDpi() {
  const char* dpi = std::getenv("OSTREL_EXPECT_DPI");
  return dpi != nullptr ? static_cast<UINT>(std::atoi(dpi)) : 0;
}

RECT RectInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The size of a text in the font the control draws with.
SIZE TextSize(HWND control, std::wstring_view text) {
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

// The height of the font's characters: its line without the leading.
LONG EmHeight(HWND control) {
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return metrics.tmHeight - metrics.tmInternalLeading;
}

LONG FontHeight(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// A window rectangle somewhere else, as the system suggests it with the
// message.
RECT Suggested(HWND window, int grow) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left + 10, rect.top + 20, rect.right + 10 + grow, rect.bottom + 20 + grow};
}

void SendDpiChanged(HWND window, UINT dpi, const RECT& suggested) {
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void ExpectWindowRect(HWND window, const RECT& expected) {
  RECT actual{};
  GetWindowRect(window, &actual);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.right, expected.right);
  EXPECT_EQ(actual.bottom, expected.bottom);
}

// Every control where the layout puts it at `dpi`, inside `area`, its
// caption within it.
void ExpectDialogLayout(const win32::Win32EntryDialog& dialog, UINT dpi, const RECT& area) {
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(layout_entry.name);
    const HWND control = dialog.Control(layout_entry.name);
    const RECT want =
        win32::ToPixels({layout_entry.left, layout_entry.top, layout_entry.width, layout_entry.height}, dpi);
    const RECT rect = RectInParent(control);
    EXPECT_EQ(rect.left, want.left);
    EXPECT_EQ(rect.top, want.top);
    EXPECT_EQ(rect.right, want.right);
    EXPECT_EQ(rect.bottom, want.bottom);
    EXPECT_TRUE(Inside(rect, area)) << "outside the client area";
    EXPECT_EQ(FontHeight(control), -MulDiv(9, static_cast<int>(dpi), 72)) << "9 points at the DPI";
    RECT room{};
    GetClientRect(control, &room);  // inside the border
    const SIZE text = TextSize(control, Wide(AccessibleName(layout_entry.caption) + u"W"));
    if (layout_entry.kind == ControlKind::TextBox) {
      // A box scrolls sideways; its line must show the glyphs whole. (The
      // font that stands in for MS UI Gothic under Wine has a line taller
      // than the box's 19 pixels at 96 DPI; its characters are not.)
      EXPECT_LE(EmHeight(control), room.bottom) << "the characters are cut off";
    } else {
      EXPECT_LE(text.cx, room.right) << "the caption is cut off";
      EXPECT_LE(text.cy, room.bottom) << "a line of text does not fit";
    }
  }
}

TEST(HighDpiWinTest, TheEntryDialogIsLaidOutAtItsDpiAndAgainWhenItChanges) {
  win32::Win32EntryDialog dialog(nullptr);
  ASSERT_NE(dialog.hwnd(), nullptr);
  const UINT dpi = win32::WindowDpi(dialog.hwnd());
  if (ExpectedDpi() != 0) {
    ASSERT_EQ(dpi, ExpectedDpi());
  }
  RECT client{};
  GetClientRect(dialog.hwnd(), &client);
  EXPECT_EQ(client.right, PixelsFromTwips(kEditClientWidth, dpi));
  EXPECT_EQ(client.bottom, PixelsFromTwips(kEditClientHeight, dpi));
  {
    SCOPED_TRACE("at the start");
    ExpectDialogLayout(dialog, dpi, client);
  }

  // To a monitor of half as many dots again.
  const UINT larger = dpi * 3 / 2;
  const RECT suggested = Suggested(dialog.hwnd(), PixelsFromTwips(kEditClientWidth, larger) - client.right);
  SendDpiChanged(dialog.hwnd(), larger, suggested);
  ExpectWindowRect(dialog.hwnd(), suggested);
  const RECT larger_area = win32::ToPixels({0, 0, kEditClientWidth, kEditClientHeight}, larger);
  SCOPED_TRACE("after the change");
  ExpectDialogLayout(dialog, larger, larger_area);
}

TEST(HighDpiWinTest, TheListsColumnsFontAndRowsFollowTheDpi) {
  AddressList list;
  list.Add(u"登録名");
  win32::Win32MainWindow window(GetModuleHandleW(nullptr), list);
  const HWND view = window.list_hwnd();
  ASSERT_NE(view, nullptr);
  MoveWindow(view, 0, 0, 600, 300, FALSE);
  const UINT dpi = win32::WindowDpi(window.hwnd());
  if (ExpectedDpi() != 0) {
    ASSERT_EQ(dpi, ExpectedDpi());
  }

  const auto expect_list_at = [&](UINT at) -> LONG {
    EXPECT_EQ(FontHeight(view), -MulDiv(9, static_cast<int>(at), 72));
    const HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    for (std::size_t i = 0; i < kListColumns.size(); ++i) {
      SCOPED_TRACE(i);
      const int width = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, i, 0));
      EXPECT_NEAR(width, PixelsFromTwips(kListColumns[i].width_twips, at), 1);
      EXPECT_LT(TextSize(header, Wide(kListColumns[i].caption)).cx, width) << "the caption is cut off";
    }
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    EXPECT_TRUE(SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    EXPECT_GE(row.bottom - row.top, TextSize(view, L"登録名").cy) << "a row holds a line of text";
    return row.bottom - row.top;
  };
  LONG row_height = 0;
  {
    SCOPED_TRACE("at the start");
    row_height = expect_list_at(dpi);
  }
  const UINT larger = dpi * 3 / 2;
  const RECT suggested = Suggested(window.hwnd(), 50);
  SendDpiChanged(window.hwnd(), larger, suggested);
  ExpectWindowRect(window.hwnd(), suggested);
  SCOPED_TRACE("after the change");
  EXPECT_GT(expect_list_at(larger), row_height) << "the rows grew with the font";
}

TEST(HighDpiWinTest, ThePlacementIsInTwipsOfTheOuterRectangleAtTheWindowsDpi) {
  AddressList list;
  win32::Win32MainWindow window(GetModuleHandleW(nullptr), list);
  const UINT dpi = win32::WindowDpi(window.hwnd());
  if (ExpectedDpi() != 0) {
    ASSERT_EQ(dpi, ExpectedDpi());
  }
  window.SetLeft(1440);  // an inch
  window.SetTop(720);
  window.SetWidth(3000);
  window.SetHeight(4000);
  RECT rect{};
  GetWindowRect(window.hwnd(), &rect);
  EXPECT_EQ(rect.left, static_cast<LONG>(dpi));
  EXPECT_EQ(rect.top, static_cast<LONG>(dpi / 2));
  EXPECT_EQ(rect.right - rect.left, PixelsFromTwips(3000, dpi)) << "the outer width, frame included";
  EXPECT_EQ(rect.bottom - rect.top, PixelsFromTwips(4000, dpi));
  const float pixel = static_cast<float>(kTwipsPerInch) / static_cast<float>(dpi);
  EXPECT_FLOAT_EQ(window.Left(), 1440);
  EXPECT_FLOAT_EQ(window.Top(), 720);
  EXPECT_NEAR(window.Width(), 3000, pixel / 2);
  EXPECT_NEAR(window.Height(), 4000, pixel / 2);
  RECT client{};
  GetClientRect(window.hwnd(), &client);
  EXPECT_NEAR(window.ClientWidth(), TwipsFromPixels(client.right, dpi), 0.01);
}

}  // namespace
}  // namespace ostrel::testing
