#pragma once

#include "webserver/tcp_listener.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace vantelo {

class AccessLog;

/// Where a connection is in its one request.
enum class SlotState : qint16 { Idle = 0, RequestLine = 1, Headers = 2, Done = 3 };

struct ConnectionSlot {
  SlotState State = SlotState::Idle;
  quint64 serial = 0;
  QByteArray Method;
  QByteArray Path;
  QBasicTimer requestTimer;
};

/// The request side of the web server: reacts to the listener's events, keeps one slot per
/// connection identifier, reads one request per connection, answers it with a file, an index, a
/// redirect or an error text, logs the connection and closes it. Home directory and host name
/// are read afresh at every request.
class RequestHandler : public QObject {
  Q_OBJECT

public:
  using TextSource = std::function<QString()>;

  RequestHandler(TcpListener& listener, AccessLog& log, TextSource homeDir, TextSource hostName,
                 QObject* parent = nullptr);

  const ConnectionSlot& slot(int connectionId) const;

protected:
  void timerEvent(QTimerEvent* event) override;

private:
  /// How handing data over ended; Gone means the handler was destroyed while it yielded (the
  /// window was unloaded from inside the nested event loop) and nothing may be touched.
  enum class SendOutcome { Sent, Failed, Gone };

  void onConnected(ConnectionRef connection);
  void onDataIn(ConnectionRef connection, const QByteArray& text, bool eol);
  void onDisconnected(ConnectionRef connection);

  // Every step that yields returns false once the handler is gone, and its callers unwind.
  bool ProcessRequest(ConnectionRef connection);
  bool SendLine(ConnectionRef connection, const QByteArray& text);
  bool sendLines(ConnectionRef connection, std::initializer_list<QByteArray> lines);
  SendOutcome sendAll(ConnectionRef connection, QByteArray data);
  bool SendListing(ConnectionRef connection, const QByteArray& directory);
  bool SendFile(ConnectionRef connection, const QByteArray& file);
  bool sendError(ConnectionRef connection, const QByteArray& description);
  /// "[mm-dd-yyyy hh:mm:ss]" of the current local time.
  const QString& logTimestamp();
  /// The slot's Path while the slot still belongs to this connection, else empty.
  QByteArray currentPath(ConnectionRef connection) const;

  TcpListener& listener_;
  AccessLog& log_;
  TextSource homeDir_;
  TextSource hostName_;
  std::vector<ConnectionSlot> Connections;
  qint64 stampSecond_ = -1;
  QString stamp_;
};

} // namespace vantelo
