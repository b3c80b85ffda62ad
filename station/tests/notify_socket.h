#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantelo::test {

/// A bound datagram socket standing in for systemd's notification socket: `name` is a path, or
/// starts with "@" for a name in the abstract namespace, as NOTIFY_SOCKET writes them.
class NotifySocket {
public:
  explicit NotifySocket(const QByteArray& name)
      : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
      return;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    if (address.sun_path[0] == '@') {
      address.sun_path[0] = '\0';
    }
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(name.size()));
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  }
  ~NotifySocket() { ::close(fd_); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  bool bound() const { return bound_; }

  /// Every message received so far, in order.
  const QByteArrayList& messages() {
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
      received_.append(QByteArray(buffer, n));
    }
    return received_;
  }

  /// True once a message starting with `prefix` has arrived.
  bool got(const QByteArray& prefix) {
    const QByteArrayList& all = messages();
    return std::any_of(all.begin(), all.end(),
                       [&](const QByteArray& message) { return message.startsWith(prefix); });
  }

private:
  int fd_;
  bool bound_ = false;
  QByteArrayList received_;
};

} // namespace vantelo::test
