#include "station/service_notifier.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// The heartbeat period for WATCHDOG_USEC, when systemd asks this process (WATCHDOG_PID, when
/// set, names it) for one: half the watchdog period, at least a millisecond; 0 for none.
int HeartbeatMs() {
  const QByteArray pid = qgetenv("WATCHDOG_PID");
  if (!pid.isEmpty() && pid.toLongLong() != ::getpid()) {
    return 0;
  }
  bool ok = false;
  const qulonglong usec = qgetenv("WATCHDOG_USEC").toULongLong(&ok);
  if (!ok || usec == 0) {
    return 0;
  }
  return static_cast<int>(std::clamp<qulonglong>(usec / 2000, 1, 3'600'000));
}

} // namespace

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent) {
  address_ = qgetenv("NOTIFY_SOCKET");
  heartbeatMs_ = HeartbeatMs();
  qunsetenv("NOTIFY_SOCKET");
  qunsetenv("WATCHDOG_USEC");
  qunsetenv("WATCHDOG_PID");
  // A socket path must fit sockaddr_un; "@" starts a name in the abstract namespace.
  if (address_.isEmpty() ||
      address_.size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)) ||
      (address_[0] != '/' && address_[0] != '@')) {
    address_.clear();
    return;
  }
  socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

ServiceNotifier::~ServiceNotifier() {
  if (socket_ >= 0) {
    ::close(socket_);
  }
}

bool ServiceNotifier::send(const QByteArray& message) {
  if (socket_ < 0) {
    return false;
  }
  sockaddr_un to = {};
  to.sun_family = AF_UNIX;
  std::memcpy(to.sun_path, address_.constData(), static_cast<size_t>(address_.size()));
  if (to.sun_path[0] == '@') {
    to.sun_path[0] = '\0';
  }
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                             static_cast<size_t>(address_.size()));
  return ::sendto(socket_, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&to),
                  length) == static_cast<ssize_t>(message.size());
}

namespace {

/// The STATUS line of a notification; none for an empty text.
QByteArray StatusLine(const QString& status) {
  const QByteArray text = status.trimmed().toUtf8();
  return text.isEmpty() ? QByteArray() : "STATUS=" + QByteArray(text).replace('\n', ' ') + '\n';
}

} // namespace

void ServiceNotifier::ready(const QString& status) {
  send("READY=1\n" + StatusLine(status));
  if (heartbeatMs_ > 0 && heartbeat_ == nullptr && socket_ >= 0) {
    heartbeat_ = new QTimer(this);
    connect(heartbeat_, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
    heartbeat_->start(heartbeatMs_);
  }
}

void ServiceNotifier::status(const QString& text) {
  const QByteArray line = StatusLine(text);
  if (!line.isEmpty()) {
    send(line);
  }
}

void ServiceNotifier::stopping() {
  // The heartbeat goes on: the shutdown still turns the loop, and a shutdown that hangs is for
  // the stop timeout to end.
  send("STOPPING=1");
}

} // namespace vantelo
