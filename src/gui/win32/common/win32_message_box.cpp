#include "gui/win32/common/win32_message_box.hpp"

#include "app/data/button_captions.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {

UINT MessageBoxStyle(const MessageRequest& request) {
  UINT style = 0;
  switch (request.icon) {
    case MessageIcon::Information:
      style |= MB_ICONINFORMATION;
      break;
  }
  if (request.buttons == MessageButtons::YesNo) {
    style |= MB_YESNO;
    style |= request.default_answer == Answer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  } else {
    style |= MB_OK;
  }
  return style;
}

Answer AnswerOf(const MessageRequest& request, int pressed) {
  if (request.buttons == MessageButtons::Ok) return Answer::Ok;
  // Only Yes is a Yes: a box that could not be shown (0) answers No.
  return pressed == IDYES ? Answer::Yes : Answer::No;
}

namespace {

// MessageBoxW names its buttons in the system's language; the program
// speaks Japanese whatever that is. A hook on this thread sees the box
// activated before it is shown, gives its buttons the shared captions and
// removes itself.
HHOOK g_caption_hook = nullptr;

LRESULT CALLBACK SetButtonCaptions(int code, WPARAM wparam, LPARAM lparam) {
  const LRESULT next = CallNextHookEx(g_caption_hook, code, wparam, lparam);
  if (code == HCBT_ACTIVATE && g_caption_hook != nullptr) {
    HWND box = reinterpret_cast<HWND>(wparam);
    const struct {
      int id;
      std::u16string_view caption;
    } buttons[] = {{IDOK, kOkButton}, {IDYES, kYesButton}, {IDNO, kNoButton}};
    for (const auto& button : buttons) {
      if (HWND item = GetDlgItem(box, button.id)) SetWindowTextW(item, Wide(button.caption).c_str());
    }
    UnhookWindowsHookEx(g_caption_hook);
    g_caption_hook = nullptr;
  }
  return next;
}

}  // namespace

Answer Win32MessageBox::MessageBox(const MessageRequest& request) {
  const std::wstring caption =
      Wide(request.title ? std::u16string_view(*request.title) : std::u16string_view(application_title_));
  // The first window activated on this thread from here on is the box.
  if (g_caption_hook == nullptr)
    g_caption_hook = SetWindowsHookExW(WH_CBT, SetButtonCaptions, nullptr, GetCurrentThreadId());
  const int pressed =
      MessageBoxW(owner_, Wide(request.text).c_str(), caption.c_str(), MessageBoxStyle(request));
  if (g_caption_hook != nullptr) {
    UnhookWindowsHookEx(g_caption_hook);
    g_caption_hook = nullptr;
  }
  return AnswerOf(request, pressed);
}

}  // namespace ostrel::win32
