#pragma once

#include <cstdint>

#include "app/list_keys.hpp"
#include "core/address_list.hpp"
#include "system/win32/windows_api.hpp"
// After windows.h, which it needs.
#include <commctrl.h>

namespace ostrel::win32 {

// What the list view reports to its window: the events of lsvAddress.
class ListViewEvents {
 public:
  virtual ~ListViewEvents() = default;
  virtual void ListMouseDown(int button) = 0;  // 1 left, 2 right, 4 middle
  virtual void ListDblClick() = 0;
  virtual void ListColumnClick(int header_index) = 0;  // counted from 1
  // The list keys (list_keys.hpp); the Menu key also when the system asks
  // for the keyboard's context menu (WM_CONTEXTMENU without a position).
  virtual void ListKeyDown(ListKey key) = 0;
};

// lsvAddress: a report-view ListView in virtual mode (LVS_OWNERDATA). It
// holds no copy of the rows: it asks the AddressList for every cell it
// draws and follows the list's changes as its observer. The selection of
// the control and the list's SelectedItem are kept in step both ways.
class AddressListView final : public AddressListObserver {
 public:
  AddressListView(HWND parent, int control_id, AddressList& list, ListViewEvents& events);
  ~AddressListView() override;
  AddressListView(const AddressListView&) = delete;
  AddressListView& operator=(const AddressListView&) = delete;

  HWND hwnd() const { return list_view_; }

  // WM_NOTIFY from the control. Returns true when handled, with `result`.
  bool OnNotify(const NMHDR& header, LRESULT& result);
  void OnDpiChanged(UINT new_dpi);

  // The screen rectangle of the row at the 1-based position `row`,
  // scrolled into sight first and cut to the list's client area; false
  // for a row the list does not have.
  bool RowOnScreen(std::int32_t row, RECT& rect) const;
  // The list's SelectedItem into the control, scrolled into view.
  void ShowSelectedRow();

  void RowAboutToBeInserted(std::int32_t) override {}
  void RowInserted(std::int32_t) override { Refresh(); }
  void RowAboutToBeRemoved(std::int32_t) override {}
  void RowRemoved(std::int32_t) override { Refresh(); }
  void RowChanged(std::int32_t position) override;
  void RowsAboutToBeReordered() override {}
  void RowsReordered() override { Refresh(); }
  void ListAboutToBeReset() override {}
  void ListReset() override { Refresh(); }

 private:
  static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                            UINT_PTR id, DWORD_PTR data);
  bool OnMouse(UINT message, LPARAM lparam);
  bool OnKey(UINT message, WPARAM wparam, LPARAM lparam);
  // LVN_ODFINDITEMW: the row the control's type-ahead asks for.
  LRESULT FindItem(const NMLVFINDITEMW& find) const;
  void GetCellText(NMLVDISPINFOW& info) const;
  void SelectRowAt(POINT client_point);
  void Refresh();
  void ShowSelection();  // the list's SelectedItem into the control
  void TakeSelection();  // the control's selection into the list

  AddressList& list_;
  ListViewEvents& events_;
  HWND list_view_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool syncing_ = false;  // set while we change the control's selection ourselves
  // The key whose press was a list key: its release is passed over, so
  // that it makes no context menu or menu-bar key of its own.
  WPARAM answered_key_ = 0;
};

}  // namespace ostrel::win32
