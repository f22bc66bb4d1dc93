/*
 * Carries a termination signal out of its handler and onto the Qt event loop through a socket
 * pair. The handler writes one byte to g_fds[0]; the notifier on g_fds[1] then runs Drain, which
 * emits Requested.
 */
#include "gui/qt/termination_signals.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace ostrel {

namespace {

// Written by the signal handler, read on the event loop: the only thing a
// signal handler may safely do is write to a descriptor.
int g_fds[2] = {-1, -1};
constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

extern "C" void OnTerminationSignal(int) {
  const char byte = 1;
  const ssize_t written = ::write(g_fds[0], &byte, 1);
  static_cast<void>(written);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // On failure notifier_ stays null and the signals keep their earlier dispositions; the
  // destructor tests for that.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return;
  notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (notifier_ == nullptr) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The handlers are taken out before the descriptors they write to are closed.
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::Drain() {
  char bytes[16];
  // The socket is non-blocking, so running empty ends the loop; signals that piled up give one
  // Requested.
  while (::read(g_fds[1], bytes, sizeof bytes) > 0) {
  }
  emit Requested();
}

}  // namespace ostrel
