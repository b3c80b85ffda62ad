#pragma once

#include "webserver/access_log.h"
#include "webserver/request_handler.h"
#include "webserver/tcp_listener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

// What the web server tests share: a client that speaks raw bytes over a real socket on
// 127.0.0.1 while the server runs in the same event loop, and files to serve.

namespace vantelo::test {

using namespace std::chrono_literals;

/// Runs the event loop until the condition holds or the time is up. @return the condition.
/// The loop waits for events as the station's own does (processing with a time limit would spin
/// instead); a timer wakes it often enough to see a condition that changes without an event.
template <typename Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout = 10s) {
  QDeadlineTimer deadline(timeout);
  QTimer wake;
  wake.start(20ms);
  while (!condition()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

/// The listener and request handling over a fresh temporary home directory, listening on a
/// port the system picks.
struct TestServer {
  static constexpr const char* kHostName = "station.test";

  explicit TestServer(const ListenerLimits& limits = {});

  QString path(const QString& name) const { return home.filePath(name); }
  /// The log line of the newest connection.
  QString newestLogLine() const { return log.lines().empty() ? QString() : log.lines().back(); }

  QTemporaryDir home;
  AccessLog log;
  TcpListener listener;
  RequestHandler handler;
  quint16 port = 0;
};

class RawClient {
public:
  explicit RawClient(quint16 port, const QHostAddress& server = QHostAddress::LocalHost);

  bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void send(const QByteArray& bytes);
  /// Everything received until the server closed the connection (or the time ran out).
  QByteArray readUntilClosed(std::chrono::milliseconds timeout = 10s);
  bool waitClosed(std::chrono::milliseconds timeout = 10s);
  /// Drops the connection as soon as this many bytes have arrived.
  void abortAfter(qsizetype bytes) { abortAfter_ = bytes; }

private:
  QTcpSocket socket_;
  QByteArray received_;
  qsizetype abortAfter_ = 0;
};

/// One whole exchange: the request bytes out, the response bytes back.
QByteArray fetch(quint16 port, const QByteArray& request);

/// What stands for a date in the head of a response seen through `datesMasked`.
inline constexpr const char* kMaskedDate = "<date>";
/// The response with the values of its head's Date and Last-Modified lines replaced by
/// kMaskedDate where each is an HTTP date in its preferred form; anything else stays, and so
/// fails a comparison.
QByteArray datesMasked(const QByteArray& response);
/// The head of the response to a file of `length` bytes, its dates masked.
QByteArray fileHead(const QByteArray& type, qsizetype length);
/// The whole response to a file, its dates masked: its type, its length, its dates, its bytes.
QByteArray fileOk(const QByteArray& type, const QByteArray& body);

/// Writes a file of the given bytes (creating directories on the way).
void writeFile(const QString& path, const QByteArray& bytes);

/// Bytes of a recognisable pattern, so that a lost or repeated chunk shows.
QByteArray patternBytes(qsizetype size);

bool runningAsRoot();

/// What a client program did.
struct ClientRun {
  /// -1 when it crashed or ran out of time.
  int exitCode = -1;
  QByteArray output;
  QByteArray errors;
};

/// Runs a client process while the server keeps answering in this event loop; `input` is its
/// whole standard input.
ClientRun runClient(const QString& program, const QStringList& arguments,
                    const QByteArray& input = {}, std::chrono::milliseconds timeout = 30s);

} // namespace vantelo::test
