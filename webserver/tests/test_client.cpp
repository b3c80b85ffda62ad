/*
 * Gives the web server tests a server in their own process, a raw TCP client, expected responses
 * and a runner for client programs. Server and tests share one event loop, so waiting for the
 * other side goes through pollUntil, which lets the server answer meanwhile. A fetch connects,
 * sends and collects bytes until the server closes; datesMasked then makes the response comparable
 * with what fileOk builds.
 */
#include "webserver/tests/test_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace vantelo::test {

TestServer::TestServer(const ListenerLimits& limits)
    : listener(limits), handler(
                            listener, log, [this] { return home.path(); },
                            [] { return QString::fromLatin1(kHostName); }) {
  if (!home.isValid() || !listener.setListening(true).isEmpty()) {
    qFatal("cannot start the server under test");
  }
  port = listener.localPort();
}

RawClient::RawClient(quint16 port, const QHostAddress& server) {
  QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
    received_ += socket_.readAll();
    if (abortAfter_ > 0 && received_.size() >= abortAfter_) {
      // Queued, so that the abort runs from the event loop and not inside the socket's own
      // readyRead. Data comes in chunks, so received_ may by then hold more than abortAfter_
      // bytes.
      QMetaObject::invokeMethod(&socket_, &QTcpSocket::abort, Qt::QueuedConnection);
    }
  });
  socket_.connectToHost(server, port);
  // A refused connection falls back to UnconnectedState, so the constructor returns then too
  // instead of waiting out the timeout; isConnected() tells the two apart.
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

QByteArray datesMasked(const QByteArray& response) {
  // The lookahead leaves the line's end unconsumed, because a date line directly after it needs
  // that \r\n for its own match, as Date does after Last-Modified. The $ serves the head's last
  // line, whose \r\n is cut off with the blank line.
  static const QRegularExpression date(
      R"(\r\n(Date|Last-Modified): (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d )"
      R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT(?=\r\n|$))");
  const qsizetype headEnd = response.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    return response;
  }
  QString head = QString::fromLatin1(response.left(headEnd));
  head.replace(date, QStringLiteral("\r\n\\1: ") + QLatin1String(kMaskedDate));
  return head.toLatin1() + response.mid(headEnd);
}

QByteArray fileHead(const QByteArray& type, qsizetype length) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + type +
         "\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(length) +
         "\r\nLast-Modified: " + kMaskedDate + "\r\nDate: " + kMaskedDate + "\r\n\r\n";
}

QByteArray fileOk(const QByteArray& type, const QByteArray& body) {
  return fileHead(type, body.size()) + body;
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
    // The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, but byte 256 is (1792 +
    // 1) & 0xff = 1, so a lost block of 256 bytes still shows.
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  }
  return bytes;
}

bool runningAsRoot() {
  return ::geteuid() == 0;
}

ClientRun runClient(const QString& program, const QStringList& arguments, const QByteArray& input,
                    std::chrono::milliseconds timeout) {
  QProcess process;
  process.start(program, arguments);
  process.write(input);
  process.closeWriteChannel();
  ClientRun run;
  // Blocking in waitForFinished here would stop the server that the client is talking to.
  if (!pollUntil([&] { return process.state() == QProcess::NotRunning; }, timeout)) {
    process.kill();
    process.waitForFinished();
    run.errors = "timed out";
    return run;
  }
  run.output = process.readAllStandardOutput();
  run.errors = process.readAllStandardError();
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

} // namespace vantelo::test
