/*
 * Lets one process hold a claim on a name and later ones ask it to show itself. Claim takes the
 * file lock and listens on the socket only once it has it. AskToShow, in another process, sends
 * one line there and waits for the reply, which Answer writes from the holder's event loop after
 * emitting ShowRequested. Without a folder both paths stay empty: Claim then succeeds and
 * AskToShow fails.
 */
#include "gui/qt/qt_instance_channel.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalSocket>
#include <cstdlib>

namespace ostrel {
namespace {

constexpr int kWaitMs = 2000;
const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";

// A folder of this user's alone: a real folder (not a link), owned by the
// user, with no access for anyone else.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return false;
  // Any group or other bit fails it: 0700 & 077 is 0, but 0750 & 077 leaves 050.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

QString QtInstanceChannel::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return QString::fromLocal8Bit(runtime);
  const QByteArray fallback = "/tmp/ostrel-" + QByteArray::number(static_cast<qulonglong>(::getuid()));
  ::mkdir(fallback.constData(), 0700);
  // Decides alone, whether mkdir made the folder or found one there.
  if (IsPrivateFolder(fallback)) return QString::fromLocal8Bit(fallback);
  return {};
}

QtInstanceChannel::QtInstanceChannel(const std::string& name, QString folder) {
  if (folder.isEmpty()) folder = RuntimeFolder();
  if (folder.isEmpty()) return;
  const QString base = folder + QLatin1Char('/') + QString::fromStdString(name);
  lock_path_ = base + QStringLiteral(".lock");
  socket_path_ = base;
  connect(&server_, &QLocalServer::newConnection, this, &QtInstanceChannel::Answer);
}

QtInstanceChannel::~QtInstanceChannel() {
  // Closed while the lock is still held, so this cannot remove the socket of a copy that claims
  // next.
  server_.close();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool QtInstanceChannel::Claim() {
  // Without a runtime folder there is no channel: every start runs, and the
  // merge at the close keeps every copy's entries.
  if (lock_path_.isEmpty()) return true;
  if (lock_fd_ >= 0) return true;
  const QByteArray lock = lock_path_.toLocal8Bit();
  const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file that cannot be opened does not stop the start; it runs without lock or socket.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock_fd_ = fd;
  // The claim is ours: a socket of that name is a crashed copy's.
  QLocalServer::removeServer(socket_path_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(socket_path_);
  return true;
}

bool QtInstanceChannel::AskToShow() {
  if (socket_path_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socket_path_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(kShow);
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n')) {
    // The limit applies to each wait, not to the whole exchange.
    if (!socket.waitForReadyRead(kWaitMs)) return false;
    answer += socket.readAll();
  }
  return answer == kShown;
}

void QtInstanceChannel::Answer() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Half a line stays buffered until the next readyRead.
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine();
      if (request == kShow) {
        emit ShowRequested();
        socket->write(kShown);
        socket->flush();
      }
      socket->disconnectFromServer();
    });
  }
}

}  // namespace ostrel
