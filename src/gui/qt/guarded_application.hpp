#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <string_view>

namespace ostrel {

// Ostrel's QApplication: the edge of every event. Whatever an event handler
// or a slot lets through (an allocation that failed, any other exception)
// ends that event there; the user is told in Japanese in a message box and
// the event loop goes on, with the list and its unsaved entries as they
// are. Nothing unwinds out of the event loop, which would end the program
// without the close that saves.
class GuardedApplication final : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override;
};

// Tells a failure that reached the edge: a message box over the active
// window, titled with the application's name. One failure is told at a
// time; another one while its box is open goes to the standard error.
void TellFailureAtEdge(std::u16string_view text) noexcept;

}  // namespace ostrel
