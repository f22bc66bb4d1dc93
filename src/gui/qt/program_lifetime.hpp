#pragma once

#include <QApplication>
#include <QObject>

#include "gui/qt/main_window.hpp"
#include "gui/qt/termination_signals.hpp"

namespace ostrel {

// How Ostrel ends: when its main window is gone. Every way there passes
// through the window's close, and so through the Unload handler exactly
// once: Exit, the window manager's close, the end of the desktop session
// (the session manager's commit request, or a termination signal) and any
// other quit of the application. When the Unload handler keeps the window
// open, the program goes on (and a session end is cancelled).
//
// A tool window does not end the event loop when it closes, so the loop is
// ended here once the window has unloaded.
class ProgramLifetime final : public QObject {
 public:
  ProgramLifetime(QApplication& app, QtMainWindow& window);

  // The session ends or the program is told to terminate: closes the
  // window as the platform would. False when the window stays open.
  bool CloseForEnd();

 private:
  QtMainWindow& window_;
  TerminationSignals signals_;
};

}  // namespace ostrel
