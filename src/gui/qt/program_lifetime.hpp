#pragma once

#include <QApplication>
#include <QObject>
#include <memory>

#include "gui/qt/qt_main_window.hpp"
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

  // The start is over (Form_Load has returned): from here on SIGTERM, SIGHUP
  // and SIGINT close the window the orderly way as soon as the event loop
  // runs. Until then they end the program as if it did not catch them: the
  // load has not finished, so there is nothing a close could save whole,
  // and a close from inside the load (in the message box it shows when the
  // file cannot be read) would run the Unload handler half way through it
  // and ask its question where no one answers.
  void HandleTerminationSignals();

 private:
  QtMainWindow& window_;
  std::unique_ptr<TerminationSignals> signals_;
};

// Ends the process once its main window has closed. By then the close has
// written the address file and the settings, so nothing is left to do but
// flush the standard streams: the list and the window are left to the
// system to take back, which at a million entries is faster than freeing
// them one by one (that took longer than the save).
[[noreturn]] void EndProcessAfterClose(int code);

}  // namespace ostrel
