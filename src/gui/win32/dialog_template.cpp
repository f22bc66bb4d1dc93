#include "gui/win32/dialog_template.hpp"

#include <cstring>

#include "gui/win32/dpi.hpp"

namespace ostrel::win32 {

DialogTemplate::DialogTemplate(DWORD style, DWORD ex_style, std::wstring_view title) {
  // DLGTEMPLATE: style, extended style, no items, position and size 0
  // (the dialog sizes itself in pixels once it exists).
  DLGTEMPLATE header{};
  header.style = style & ~static_cast<DWORD>(DS_SETFONT);
  header.dwExtendedStyle = ex_style;
  header.cdit = 0;
  words_.resize(sizeof header / sizeof(WORD));
  std::memcpy(words_.data(), &header, sizeof header);
  Add(0);  // no menu
  Add(0);  // the predefined dialog class
  Add(title);
  // std::vector<WORD> allocates with operator new, which aligns far beyond
  // a DWORD, so the header at the start of the buffer is aligned.
}

void DialogTemplate::Add(std::wstring_view text) {
  for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
  words_.push_back(0);
}

HWND CreateEmptyDialog(HWND owner, DWORD style, DWORD ex_style, std::wstring_view title, DLGPROC procedure,
                       LPARAM param) {
  const DialogTemplate dialog_template(style, ex_style, title);
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog_template.get(), owner, procedure,
                                    param);
}

INT_PTR RunEmptyDialog(HWND owner, DWORD style, DWORD ex_style, std::wstring_view title, DLGPROC procedure,
                       LPARAM param) {
  const DialogTemplate dialog_template(style, ex_style, title);
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog_template.get(), owner, procedure, param);
}

namespace {

// Where the system would put a new overlapped window: ask it with a
// window that is never shown.
POINT DefaultWindowPosition() {
  POINT position{0, 0};
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (probe != nullptr) {
    RECT rect;
    GetWindowRect(probe, &rect);
    position = {rect.left, rect.top};
    DestroyWindow(probe);
  }
  return position;
}

}  // namespace

void SizeClientArea(HWND dialog, int width, int height, bool move_to_default) {
  const UINT dpi = WindowDpi(dialog);
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  POINT position{0, 0};
  if (move_to_default) {
    position = DefaultWindowPosition();
  } else {
    flags |= SWP_NOMOVE;
  }
  SetWindowPos(dialog, nullptr, position.x, position.y, frame.right - frame.left, frame.bottom - frame.top,
               flags);
}

}  // namespace ostrel::win32
