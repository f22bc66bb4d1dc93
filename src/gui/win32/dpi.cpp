#include "gui/win32/dpi.hpp"

#include "app/data/edit_form_data.hpp"

namespace ostrel::win32 {

UINT WindowDpi(HWND window) {
  const UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

HFONT CreateUiFont(UINT dpi) {
  return CreateFontW(-MulDiv(kDialogFontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS UI Gothic");
}

RECT ToPixels(const TwipsRect& rect, UINT dpi) {
  // Each edge is converted on its own, so that neighbouring controls that
  // share an edge in twips share it in pixels too.
  RECT out;
  out.left = PixelsFromTwips(rect.left, dpi);
  out.top = PixelsFromTwips(rect.top, dpi);
  out.right = PixelsFromTwips(rect.left + rect.width, dpi);
  out.bottom = PixelsFromTwips(rect.top + rect.height, dpi);
  return out;
}

}  // namespace ostrel::win32
