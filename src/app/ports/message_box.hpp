#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// What a message box offers, shows and answers.
enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { Information };
enum class Answer { Ok, Yes, No };

// One modal message box. A question names the button that Enter presses
// (Yes or No); a box with OK alone has OK as its default.
struct MessageRequest {
  std::u16string text;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::Information;
  Answer default_answer = Answer::Ok;
  // None: the application title of the program showing the box.
  std::optional<std::u16string> title;
};

// A box that tells something and offers OK.
inline MessageRequest Notice(std::u16string_view text,
                             std::optional<std::u16string_view> title = std::nullopt) {
  MessageRequest request{std::u16string(text), MessageButtons::Ok, MessageIcon::Information, Answer::Ok, {}};
  if (title) request.title = std::u16string(*title);
  return request;
}

// A box that asks: Yes or No, with `default_answer` the button Enter presses.
inline MessageRequest Question(std::u16string_view text, Answer default_answer) {
  return {std::u16string(text), MessageButtons::YesNo, MessageIcon::Information, default_answer, {}};
}

// The modal message box. Without a title it shows the application title of
// its program (kOstrelTitle in the main program, kUnRegTitle in the remover).
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Returns the button pressed: Ok for an OK box; Yes or No for a question,
  // No also when the question is closed without an answer.
  virtual Answer MessageBox(const MessageRequest& request) = 0;
};

}  // namespace ostrel
