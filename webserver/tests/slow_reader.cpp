/*
 * Implements a test client on a plain blocking socket, so that the test alone decides when bytes
 * are taken. The constructor connects and sends the request; after that, the reading calls either
 * block to the end or return at once, and the descriptor stays open until the destructor.
 */
#include "webserver/tests/slow_reader.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vantelo::test {

namespace {

sockaddr_in loopback(const char* address, quint16 port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &socketAddress.sin_addr);
  return socketAddress;
}

} // namespace

SlowReader::SlowReader(quint16 port, const QByteArray& request, const char* from)
    : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  // Set before connecting, because TCP settles its window scaling in the handshake.
  const int small = 4096;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Port 0 lets the system pick a free one; only the source address is fixed.
  const sockaddr_in source = loopback(from, 0);
  const sockaddr_in server = loopback(SlowReader::kFirstAddress, port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 ||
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
  // An error ends the loop just as a close does, and what came before it is still returned.
  while ((got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
    received.append(buffer, got);
  }
  return received;
}

bool SlowReader::closedWithoutData() const {
  char byte = 0;
  // Peeking leaves a waiting byte for later reads; with nothing there yet, recv gives -1, which is
  // not a close.
  return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// `most` must be above zero, since a zero-length recv returns 0 and would pass for a close.
bool SlowReader::readSome(QByteArray& into, qsizetype most) {
  const qsizetype before = into.size();
  into.resize(before + most);
  const ssize_t got =
      ::recv(fd_, into.data() + before, static_cast<std::size_t>(most), MSG_DONTWAIT);
  into.resize(before + std::max<qsizetype>(got, 0));
  return got != 0 && (got > 0 || errno == EAGAIN || errno == EWOULDBLOCK);
}

void SlowReader::send(const QByteArray& bytes) {
  if (::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0) != bytes.size()) {
    qFatal("the slow reader cannot send");
  }
}

void SlowReader::shutdownSending() {
  ::shutdown(fd_, SHUT_WR);
}

void SlowReader::hangUp() {
  ::shutdown(fd_, SHUT_RDWR);
}

} // namespace vantelo::test
