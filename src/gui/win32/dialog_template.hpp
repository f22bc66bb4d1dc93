#pragma once

#include <string_view>
#include <vector>

#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// An in-memory dialog template without controls: the dialogs create their
// controls themselves, at pixel positions computed from twips at the
// dialog's DPI, which a template's dialog units cannot express exactly.
// The buffer is DWORD-aligned, as DLGTEMPLATE requires; the strings in it
// are wide.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, DWORD ex_style, std::wstring_view title);
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Add(WORD word) { words_.push_back(word); }
  void Add(std::wstring_view text);

  std::vector<WORD> words_;
};

// Creates a modeless dialog from an empty template; `param` reaches the
// dialog procedure's WM_INITDIALOG.
HWND CreateEmptyDialog(HWND owner, DWORD style, DWORD ex_style, std::wstring_view title, DLGPROC procedure,
                       LPARAM param);

// Runs a modal dialog from an empty template; returns EndDialog's result.
INT_PTR RunEmptyDialog(HWND owner, DWORD style, DWORD ex_style, std::wstring_view title, DLGPROC procedure,
                       LPARAM param);

// Sizes a dialog so that its client area is `width` by `height` pixels;
// `move_to_default` also puts it where the system puts new windows.
void SizeClientArea(HWND dialog, int width, int height, bool move_to_default);

}  // namespace ostrel::win32
