#include "webserver/tests/test_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <unistd.h>

namespace vantelo::test {

TestServer::TestServer(const ListenerLimits& limits)
    : listener(limits), handler(
                            listener, log, [this] { return home.path(); },
                            [] { return QString::fromLatin1(kHostName); }) {
  if (!home.isValid() || !listener.setListening(true).isEmpty()) {
    qFatal("cannot start the server under test");
  }
  port = listener.LocalPort();
}

RawClient::RawClient(quint16 port) {
  QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
    received_ += socket_.readAll();
    if (abortAfter_ > 0 && received_.size() >= abortAfter_) {
      QMetaObject::invokeMethod(&socket_, &QTcpSocket::abort, Qt::QueuedConnection);
    }
  });
  socket_.connectToHost(QHostAddress::LocalHost, port);
  pollUntil([this] {
    return socket_.state() == QAbstractSocket::ConnectedState ||
           socket_.state() == QAbstractSocket::UnconnectedState;
  });
}

void RawClient::send(const QByteArray& bytes) {
  socket_.write(bytes);
  socket_.flush();
}

bool RawClient::waitClosed(std::chrono::milliseconds timeout) {
  return pollUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                   timeout);
}

QByteArray RawClient::readUntilClosed(std::chrono::milliseconds timeout) {
  waitClosed(timeout);
  received_ += socket_.readAll();
  return received_;
}

QByteArray fetch(quint16 port, const QByteArray& request) {
  RawClient client(port);
  client.send(request);
  return client.readUntilClosed();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write the fixture %s", qPrintable(path));
  }
}

QByteArray patternBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return bytes;
}

bool runningAsRoot() {
  return ::geteuid() == 0;
}

} // namespace vantelo::test
