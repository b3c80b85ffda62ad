/*
 * Carries a stop signal out of handler context through a process-wide socket pair: the constructor
 * opens the pair before installing the handlers, and a notifier on the read end runs drain(),
 * which calls onStop_.
 */
#include "windows/stop_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vantelo {

namespace {

int g_signalSockets[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Nothing useful can be done about a full socket: a stop is already on its way then.
  [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSockets) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::drain);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

StopSignals::~StopSignals() {
  // Default handling returns before the sockets close, so a late signal cannot write to a closed
  // descriptor.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  for (int& fd : g_signalSockets) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
}

void StopSignals::drain() {
  char bytes[16];
  // The socket is non-blocking, so read returns -1 once it is empty; bytes queued together end in
  // one onStop_ call.
  while (::read(g_signalSockets[1], bytes, sizeof bytes) > 0) {
  }
  onStop_();
}

} // namespace vantelo
