#include "gui/qt/program_lifetime.hpp"

#include <cstdio>
#include <cstdlib>

#include <QSessionManager>

namespace ostrel {

ProgramLifetime::ProgramLifetime(QApplication& app, QtMainWindow& window) : window_(window) {
  QApplication::setQuitOnLastWindowClosed(false);
  // Queued: a close before the loop runs still ends it once it does.
  connect(&window, &QtMainWindow::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  connect(&app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    // The Unload handler may have to ask before it overwrites a file.
    manager.allowsInteraction();
    if (!CloseForEnd()) manager.cancel();
    manager.release();
  });
  connect(&app, &QCoreApplication::aboutToQuit, this, [this] {
    if (!window_.unloaded()) static_cast<void>(CloseForEnd());
  });
}

void ProgramLifetime::HandleTerminationSignals() {
  if (signals_ != nullptr) return;
  signals_ = std::make_unique<TerminationSignals>();
  connect(signals_.get(), &TerminationSignals::Requested, this, [this] { static_cast<void>(CloseForEnd()); });
}

bool ProgramLifetime::CloseForEnd() {
  if (window_.unloaded()) return true;
  window_.close();
  return window_.unloaded();
}

void EndProcessAfterClose(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace ostrel
