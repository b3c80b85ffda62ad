#include "webserver/tests/slow_reader.h"

#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantelo::test {

SlowReader::SlowReader(quint16 port, const QByteArray& request)
    : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  const int small = 4096;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd_, request.constData(), static_cast<std::size_t>(request.size()), 0) !=
          request.size()) {
    qFatal("the slow reader cannot reach the server");
  }
}

SlowReader::~SlowReader() {
  ::close(fd_);
}

QByteArray SlowReader::readToEnd() {
  QByteArray received;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
    received.append(buffer, got);
  }
  return received;
}

bool SlowReader::closedWithoutData() const {
  char byte = 0;
  return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace vantelo::test
