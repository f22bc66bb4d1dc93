#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace ostrel {

// SIGTERM, SIGHUP and SIGINT (the end of the session without a session
// manager, a closed terminal, Ctrl+C) as a Qt signal on the event loop, so
// that the program closes its window the orderly way instead of dying with
// unsaved entries. One instance per program.
class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void Requested();

 private:
  void Drain();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ostrel
