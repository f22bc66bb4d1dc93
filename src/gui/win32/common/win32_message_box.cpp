#include "gui/win32/common/win32_message_box.hpp"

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

Answer Win32MessageBox::MessageBox(const MessageRequest& request) {
  const std::wstring caption =
      Wide(request.title ? std::u16string_view(*request.title) : std::u16string_view(application_title_));
  const int pressed =
      MessageBoxW(owner_, Wide(request.text).c_str(), caption.c_str(), MessageBoxStyle(request));
  return AnswerOf(request, pressed);
}

}  // namespace ostrel::win32
