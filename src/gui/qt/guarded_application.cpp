#include "gui/qt/guarded_application.hpp"

#include <cstdio>

#include "app/edge_guard.hpp"
#include "app/ports/message_box.hpp"
#include "gui/qt/common/qt_message_box.hpp"

namespace ostrel {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunAtEdge([&] { handled = QApplication::notify(receiver, event); }, TellFailureAtEdge);
  return handled;
}

void TellFailureAtEdge(std::u16string_view text) noexcept {
  // The box runs an event loop of its own, in which another event may fail.
  static bool telling = false;
  if (telling) {
    std::fputs("Ostrel: an event failed while another failure was being told\n", stderr);
    return;
  }
  telling = true;
  try {
    ShowMessageBox(QApplication::activeWindow(), QApplication::applicationName(), Notice(text));
  } catch (...) {
    std::fputs("Ostrel: a failure could not be told\n", stderr);
  }
  telling = false;
}

}  // namespace ostrel
