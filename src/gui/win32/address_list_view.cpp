/*
 * Shows the address list in a virtual list-view control, which stores no rows and asks for cell
 * text through OnNotify. The selection is kept twice: ShowSelection copies it from the list to the
 * control, TakeSelection copies it back, and syncing_ keeps the first from setting off the second.
 * Mouse and key messages are caught by a subclass procedure and passed to the ListViewEvents
 * handlers. Rows count from 1 in the list and from 0 in the control, so indexes shift by one
 * wherever the two meet.
 */
#include "gui/win32/address_list_view.hpp"

#include <commctrl.h>

#include <cwchar>
#include <string_view>

#include "app/data/main_window_data.hpp"
#include "app/data/shown_text.hpp"
#include "app/type_ahead.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/guard.hpp"
#include "gui/win32/list_keys.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

}  // namespace

AddressListView::AddressListView(HWND parent, int control_id, AddressList& list, ListViewEvents& events)
    : list_(list), events_(events) {
  list_view_ = CreateWindowExW(
      0, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
      0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), GetModuleHandleW(nullptr),
      nullptr);
  // Set before the font and the columns, which are both sized from it.
  dpi_ = WindowDpi(parent);
  SendMessageW(list_view_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  font_ = CreateUiFont(dpi_);
  SendMessageW(list_view_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    std::wstring caption = Wide(kListColumns[i].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.cx = PixelsFromTwips(kListColumns[i].width_twips, dpi_);
    column.pszText = caption.data();
    // The subitem number is the index in kListColumns, and GetCellText casts it to Column, so the
    // two must keep the same order.
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list_view_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  // The control now holds a raw pointer to this object, so the object must not move, and the
  // destructor takes the subclass off again.
  SetWindowSubclass(list_view_, &SubclassProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  list_.AddObserver(this);
  Refresh();
}

AddressListView::~AddressListView() {
  list_.RemoveObserver(this);
  if (list_view_ != nullptr) RemoveWindowSubclass(list_view_, &SubclassProcedure, kSubclassId);
  if (font_ != nullptr) DeleteObject(font_);
}

void AddressListView::OnDpiChanged(UINT new_dpi) {
  // The columns keep the width the user gave them, in twips.
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    const int width = static_cast<int>(SendMessageW(list_view_, LVM_GETCOLUMNWIDTH, i, 0));
    // Scaled by new over old DPI: 120 pixels at 96 become 180 at 144. dpi_ must therefore keep the
    // old value until the loop is done.
    SendMessageW(list_view_, LVM_SETCOLUMNWIDTH, i,
                 MulDiv(width, static_cast<int>(new_dpi), static_cast<int>(dpi_)));
  }
  HFONT font = CreateUiFont(new_dpi);
  SendMessageW(list_view_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is deleted only after the control has been given the new one, since it draws with
  // the font without owning it.
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
  dpi_ = new_dpi;
}

void AddressListView::Refresh() {
  // The row count only: a virtual list never gets items inserted.
  SendMessageW(list_view_, LVM_SETITEMCOUNT, static_cast<WPARAM>(list_.Count()), LVSICF_NOSCROLL);
  InvalidateRect(list_view_, nullptr, FALSE);
  // Comes after the new count, because a row just added can be selected only once the control
  // knows that it exists.
  ShowSelection();
}

void AddressListView::RowChanged(std::int32_t position) {
  // The message takes the first and last item to redraw, counted from 0: position 3 redraws item 2
  // alone.
  SendMessageW(list_view_, LVM_REDRAWITEMS, static_cast<WPARAM>(position - 1), position - 1);
  ShowSelection();
}

void AddressListView::ShowSelection() {
  const AddressRow* selected = list_.SelectedItem();
  // No selection becomes -1, the same value the control reports for none, so one comparison covers
  // both cases.
  const int wanted = selected != nullptr ? selected->Index() - 1 : -1;
  const int shown =
      static_cast<int>(SendMessageW(list_view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (wanted == shown) return;
  // The state changes below send LVN_ITEMCHANGED before SendMessageW returns. Without the flag,
  // clearing the old row would make TakeSelection deselect the row in the list as well.
  syncing_ = true;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  // Item -1 stands for every item, so the old row is cleared without looking up which one it was.
  SendMessageW(list_view_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (wanted >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_view_, LVM_SETITEMSTATE, static_cast<WPARAM>(wanted), reinterpret_cast<LPARAM>(&state));
  }
  syncing_ = false;
}

// Unlike ShowSelection, which leaves the scroll position alone, this also scrolls the selected row
// fully into view.
void AddressListView::ShowSelectedRow() {
  ShowSelection();
  const AddressRow* selected = list_.SelectedItem();
  if (selected != nullptr)
    SendMessageW(list_view_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected->Index() - 1), FALSE);
}

void AddressListView::TakeSelection() {
  if (syncing_) return;
  // Asked of the control, not pieced together from notifications.
  const int shown =
      static_cast<int>(SendMessageW(list_view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // The upper bound guards Item when the control's row count is ahead of the list's; such a row
  // counts as no selection.
  if (shown >= 0 && shown < list_.Count()) {
    list_.Select(&list_.Item(shown + 1));
  } else {
    list_.Select(nullptr);
  }
}

void AddressListView::SelectRowAt(POINT client_point) {
  LVHITTESTINFO hit{};
  hit.pt = client_point;
  const int row =
      static_cast<int>(SendMessageW(list_view_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // A press on empty space leaves the selection as it was.
  if (row < 0 || row >= list_.Count() || (hit.flags & LVHT_ONITEM) == 0) return;
  list_.Select(&list_.Item(row + 1));
  ShowSelection();
}

void AddressListView::GetCellText(NMLVDISPINFOW& info) const {
  if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr || info.item.cchTextMax <= 0) return;
  const int position = info.item.iItem + 1;
  const int column = info.item.iSubItem;
  std::u16string text;
  if (position >= 1 && position <= list_.Count() && column >= 0 && column < kColumnCount) {
    // Only the start of a very long field, as the list shows it.
    text = ShownText(list_.Item(position).Field(static_cast<Column>(column)));
  }
  // cchTextMax includes the terminator: a buffer of 260 takes at most 259 characters, and longer
  // text is cut. A row or column out of range gives an empty string.
  const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
  const std::size_t length = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < length; ++i) info.item.pszText[i] = static_cast<wchar_t>(text[i]);
  info.item.pszText[length] = L'\0';
}

bool AddressListView::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != list_view_) return false;
  result = 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      GetCellText(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only a flip of the selected bit matters; a change of focus alone leaves the XOR without it
      // and is ignored.
      if ((change.uChanged & LVIF_STATE) != 0 &&
          ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0) {
        TakeSelection();
      }
      return true;
    }
    // A virtual list can report a whole range of rows in this one notification, so the selection
    // is read afresh here too.
    case LVN_ODSTATECHANGED:
      TakeSelection();
      return true;
    case LVN_ODFINDITEMW:
      result = FindItem(*reinterpret_cast<const NMLVFINDITEMW*>(&header));
      return true;
    case LVN_COLUMNCLICK: {
      const int header_index = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem + 1;
      Guard([&] { events_.ListColumnClick(header_index); });
      return true;
    }
    default:
      return false;
  }
}

// True means the message is used up and the control never sees it, so its own click handling does
// not run for these presses. Coordinates are read as signed shorts, because a point left of or
// above the client area is negative: 0xFFFB is -5.
bool AddressListView::OnMouse(UINT message, LPARAM lparam) {
  const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  switch (message) {
    case WM_LBUTTONDOWN:
      // The press selects the row under the pointer; then the handler
      // hands the window to the system's move loop.
      SetFocus(list_view_);
      SelectRowAt(point);
      Guard([&] { events_.ListMouseDown(1); });
      return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // The row under the pointer is selected before the menu opens.
      SetFocus(list_view_);
      SelectRowAt(point);
      Guard([&] { events_.ListMouseDown(2); });
      return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      Guard([&] { events_.ListMouseDown(4); });
      return true;
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
    // ListMouseDown runs for the first press only.
    case WM_LBUTTONDBLCLK:
      SelectRowAt(point);
      Guard([&] { events_.ListDblClick(); });
      return true;
    case WM_RBUTTONUP:
      return true;  // the popup menu was the answer; no WM_CONTEXTMENU
    default:
      return false;
  }
}

LRESULT AddressListView::FindItem(const NMLVFINDITEMW& find) const {
  // The control asks with a prefix (LVFI_PARTIAL; Wine leaves LVFI_STRING
  // out); every find by text is answered as one.
  if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.lvfi.psz == nullptr) return -1;
  const std::u16string_view typed(reinterpret_cast<const char16_t*>(find.lvfi.psz),
                                  std::wcslen(find.lvfi.psz));
  const std::int32_t start = find.iStart + 1;
  const std::int32_t found = FindRowByName(list_, typed, start);
  if (found == 0) return -1;
  // Without LVFI_WRAP a match above the starting row is refused. With iStart 4, start is 5; a
  // match in row 2 gives -1, or item 1 if wrapping was asked for.
  if ((find.lvfi.flags & LVFI_WRAP) == 0 && start >= 1 && found < start) return -1;
  return found - 1;
}

// Scrolls the row into view first, then gives its rectangle in screen coordinates. An unknown row
// returns false and leaves rect untouched.
bool AddressListView::RowOnScreen(std::int32_t row, RECT& rect) const {
  if (row < 1 || row > list_.Count()) return false;
  SendMessageW(list_view_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row - 1), FALSE);
  rect = RECT{};
  // On input, left tells LVM_GETITEMRECT which part is wanted; the reply overwrites it.
  rect.left = LVIR_BOUNDS;
  if (SendMessageW(list_view_, LVM_GETITEMRECT, static_cast<WPARAM>(row - 1),
                   reinterpret_cast<LPARAM>(&rect)) == FALSE)
    return false;
  RECT client{};
  GetClientRect(list_view_, &client);
  // Columns can be wider than the window or scrolled sideways, so the row is cut to its visible
  // width.
  if (rect.left < client.left) rect.left = client.left;
  if (rect.right > client.right) rect.right = client.right;
  MapWindowPoints(list_view_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return true;
}

bool AddressListView::OnKey(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    // From the keyboard it has no position; the pointer's never comes
    // (the right release is taken above).
    if (static_cast<DWORD>(lparam) != 0xFFFFFFFF) return false;
    Guard([&] { events_.ListKeyDown(ListKey::MenuKey); });
    return true;
  }
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    // The release of a key answered on its way down is swallowed too, so the control does not get
    // half a keystroke. Other releases pass through.
    if (answered_key_ == 0 || wparam != answered_key_) return false;
    answered_key_ = 0;
    return true;
  }
  const auto down = [](int key) { return GetKeyState(key) < 0; };
  const std::optional<ListKey> key =
      ListKeyFromWin32(message, wparam, down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU));
  // Every new key press forgets the previous one, so at most one release is waited for.
  answered_key_ = 0;
  if (!key) return false;
  // Noted before the handler runs, so that a release dispatched while the handler is still busy is
  // already recognised.
  answered_key_ = wparam;
  Guard([&] { events_.ListKeyDown(*key); });
  return true;
}

LRESULT CALLBACK AddressListView::SubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                    UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<AddressListView*>(data);
  // Whatever OnMouse and OnKey do not take goes on to the control's own procedure.
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && self->OnMouse(message, lparam)) return 0;
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP ||
       message == WM_CONTEXTMENU) &&
      self->OnKey(message, wparam, lparam))
    return 0;
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace ostrel::win32
