#include "gui/win32/save_dialog.hpp"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "system/win32/wide.hpp"

namespace ostrel::win32 {

std::wstring SaveDialogFilter(std::u16string_view filter) {
  std::wstring out = Wide(filter);
  for (wchar_t& c : out) {
    if (c == L'|') c = L'\0';
  }
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

namespace {

// Shows the dialog once. Returns the path, or nullopt with the dialog's
// error code (0 after Cancel).
std::optional<std::u16string> ShowOnce(HWND owner, const std::wstring& filter, std::u16string_view file_name,
                                       DWORD& error) {
  std::vector<wchar_t> buffer(32768, L'\0');
  const std::wstring initial = Wide(file_name.substr(0, buffer.size() - 1));
  std::copy(initial.begin(), initial.end(), buffer.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  // No title, folder or default extension; no question before replacing.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (GetSaveFileNameW(&dialog)) {
    error = 0;
    return FromWide(buffer.data());
  }
  error = CommDlgExtendedError();
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> RunOpenDialog(HWND owner, std::u16string_view filter, std::u16string_view folder) {
  const std::wstring dialog_filter = SaveDialogFilter(filter);
  const std::wstring initial_folder = Wide(folder);
  std::vector<wchar_t> buffer(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = dialog_filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&dialog) || buffer[0] == L'\0') return std::nullopt;
  return FromWide(buffer.data());
}

std::optional<std::u16string> RunSaveDialog(HWND owner, std::u16string_view filter,
                                            std::u16string_view file_name) {
  const std::wstring dialog_filter = SaveDialogFilter(filter);
  DWORD error = 0;
  std::optional<std::u16string> path = ShowOnce(owner, dialog_filter, file_name, error);
  // A remembered path that the dialog refuses (a drive that went away, a
  // name it cannot parse) must not lock the user out: open it empty.
  if (!path && error == FNERR_INVALIDFILENAME && !file_name.empty()) {
    path = ShowOnce(owner, dialog_filter, u"", error);
  }
  if (path && path->empty()) return std::nullopt;
  return path;
}

}  // namespace ostrel::win32
