#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

#include "app/ports/instance_channel.hpp"

namespace ostrel {

// The channel of one address file on Linux, in the user's runtime
// directory ($XDG_RUNTIME_DIR, or a folder of the user's own in /tmp):
// the claim is an flock on "<name>.lock", which the kernel drops when the
// process ends however it ends; the way in is a local socket "<name>",
// which a later start connects to and sends "show". A socket left behind
// by a crashed copy is removed by the next copy that gets the claim.
class QtInstanceChannel final : public QObject, public InstanceChannel {
  Q_OBJECT

 public:
  // `name`: InstanceName of the address file. `folder` empty: the runtime
  // directory.
  explicit QtInstanceChannel(const std::string& name, QString folder = {});
  ~QtInstanceChannel() override;

  bool Claim() override;
  bool AskToShow() override;

  // The runtime directory: $XDG_RUNTIME_DIR when it is a folder of this
  // user's, else /tmp/ostrel-<uid>, made for the user alone (mode 0700) and
  // used only when it is a folder (not a link) that the user owns with
  // that mode. Empty when there is none.
  static QString RuntimeFolder();

 signals:
  // A later start asked for the window.
  void ShowRequested();

 private:
  void Answer();

  QString lock_path_;
  QString socket_path_;
  int lock_fd_ = -1;
  QLocalServer server_;
};

}  // namespace ostrel
