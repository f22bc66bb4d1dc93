/*
 * Asks the user for one line of text in a modal dialog whose controls are created in code.
 * RunInputPrompt keeps a PromptState on its stack and passes its address through RunEmptyDialog to
 * PromptProcedure, which builds the controls, copies the text out on OK and ends the dialog. The
 * code given to EndDialog then decides whether that text or nullopt goes back to the caller.
 */
#include "gui/win32/input_prompt.hpp"

#include "app/data/button_captions.hpp"
#include "gui/win32/dialog_template.hpp"
#include "gui/win32/dpi.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {
namespace {

// The layout in twips: the prompt at the top left, OK and Cancel stacked
// at the right, the answer along the bottom.
constexpr int kClientWidth = 5400;
// A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and the client area is 360 by 130
// pixels. The rectangles below keep a margin of 180: the edit box ends at 180 + 5040 = 5220 of
// 5400.
constexpr int kClientHeight = 1950;
constexpr TwipsRect kPromptRect{180, 180, 3900, 1140};
constexpr TwipsRect kOkRect{4230, 180, 990, 360};
constexpr TwipsRect kCancelRect{4230, 630, 990, 360};
constexpr TwipsRect kEditRect{180, 1440, 5040, 330};

// The two views borrow the caller's text, which must outlive the dialog.
struct PromptState {
  std::u16string_view prompt;
  std::u16string_view initial;
  std::u16string answer;
  HFONT font = nullptr;
};

HWND AddControl(HWND dialog, const wchar_t* window_class, std::wstring_view text, DWORD style, DWORD ex_style,
                int id, const TwipsRect& rect, UINT dpi, HFONT font) {
  const RECT r = ToPixels(rect, dpi);
  HWND control =
      CreateWindowExW(ex_style, window_class, std::wstring(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                      r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // The control only uses the font; PromptState keeps it until WM_DESTROY deletes it.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One more than the length, for the closing NUL, which the copied count leaves out: "abc" takes
  // 4 characters and is cut back to 3. An empty box gives an empty string.
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

INT_PTR CALLBACK PromptProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer, hence the test in WM_DESTROY.
  auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<PromptState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      const UINT dpi = WindowDpi(dialog);
      state->font = CreateUiFont(dpi);
      AddControl(dialog, L"STATIC", Wide(state->prompt), SS_LEFT | SS_NOPREFIX, 0, kPromptTextId, kPromptRect,
                 dpi, state->font);
      AddControl(dialog, L"BUTTON", Wide(kOkButton), WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, IDOK, kOkRect,
                 dpi, state->font);
      AddControl(dialog, L"BUTTON", Wide(kCancelButton), WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL, kCancelRect,
                 dpi, state->font);
      HWND edit = AddControl(dialog, L"EDIT", Wide(state->initial), WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE, kPromptEditId, kEditRect, dpi, state->font);
      SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
      // No position of its own: where the system puts a new window.
      SizeClientArea(dialog, PixelsFromTwips(kClientWidth, dpi), PixelsFromTwips(kClientHeight, dpi),
                     /*move_to_default=*/true);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        // Read while the edit control still exists; it is gone once the dialog has closed.
        state->answer = FromWide(WindowText(GetDlgItem(dialog, kPromptEditId)));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {  // Cancel, Escape and the close box
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (state != nullptr && state->font != nullptr) {
        DeleteObject(state->font);
        state->font = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::u16string> RunInputPrompt(HWND owner, std::u16string_view title,
                                             std::u16string_view prompt, std::u16string_view initial) {
  PromptState state{prompt, initial, {}, nullptr};
  const INT_PTR result = RunEmptyDialog(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK,
                                        WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, Wide(title),
                                        &PromptProcedure, reinterpret_cast<LPARAM>(&state));
  // Any result but IDOK counts as no answer, whereas OK on an empty box gives an empty string.
  if (result != IDOK) return std::nullopt;
  return state.answer;
}

}  // namespace ostrel::win32
