#pragma once

#include "webserver/file_source.h"
#include "webserver/pipe_signal_hold.h"
#include "webserver/readiness_set.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace vantelo {

class TlsContext;

/// Most connections the listener keeps from one client address; a further one is closed at once.
/// Well above what a browser or a benchmark opens, well below the connection limit, so that one
/// host cannot take every slot.
constexpr int kMostConnectionsPerAddress = 256;

/// Limits of the listener and of request handling; tests make them small.
struct ListenerLimits {
  /// Concurrent connections served; identifiers run 1..maxConnections. A further one takes the
  /// slot of the oldest connection of the address holding the most, when its own address holds
  /// fewer; otherwise it is closed at once without a response.
  int maxConnections = 1000;
  /// Concurrent connections from one client address, closed like one beyond `maxConnections`.
  int maxPerAddress = kMostConnectionsPerAddress;
  /// Time a connection gets to complete its request, and the longest a send may stall.
  std::chrono::milliseconds requestTimeout{60000};
  /// While more connections than this are open, a connection gets only `crowdedRequestTimeout`
  /// to complete its request.
  int crowdedAbove = 800;
  std::chrono::milliseconds crowdedRequestTimeout{10000};
  /// Time a TLS connection gets to complete its handshake; it holds its slot until then.
  std::chrono::milliseconds handshakeTimeout{10000};
  /// Longest line delivered in one `dataIn`; a longer one arrives in pieces.
  qsizetype lineLimit = 4096;
  /// Bytes a connection may hold unsent before `dataToSend` takes only part.
  qsizetype sendBufferLimit = qsizetype{64} * 1024;
  /// A live viewer that has taken no whole picture for this long is closed: its socket has
  /// stopped taking the stream, and its seat goes to someone who watches.
  std::chrono::milliseconds viewerStall{30000};
};

/// One connection as the listener's events name it. The identifier is reused after
/// `connectionClosed`; the serial tells a later connection on the same identifier from this one, so
/// a response still running for an ended connection can never write into its successor.
struct ConnectionRef {
  int id = 0;
  quint64 serial = 0;
};

/// The TCP listener of the web server, over non-blocking sockets of its own (QTcpServer only
/// binds the listening socket): events for accepted connections, incoming lines, room to send again
/// and ends, and a bounded send buffer per connection that takes only part of the data when full.
/// No member ever waits or turns the event loop, and none emits an event while it runs: a caller
/// can always finish what it is doing before the next event reaches it.
class TcpListener : public QObject {
  Q_OBJECT

public:
  /// `dataToSend` took only `bytesSent` bytes: the send buffer is full; `readyToSend` follows
  /// once it has room.
  static constexpr int kErrorWouldBlock = 25036;
  /// `dataToSend` on a connection that has ended (or was never there).
  static constexpr int kErrorNotConnected = 25057;

  explicit TcpListener(const ListenerLimits& limits = {}, QObject* parent = nullptr);
  ~TcpListener() override;

  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  /// The local host's name, for redirects.
  QString localHost() const;
  void setLocalPort(quint16 port) { localPort_ = port; }
  /// The port configured, or the one actually bound while listening on port 0.
  quint16 localPort() const;
  /// Starts (on all interfaces) or stops listening; open connections are not touched.
  /// @return empty on success, else the description of the failure.
  QString setListening(bool listening);
  bool isListening() const;
  /// Connections accepted from now on speak TLS with this context (null: plain TCP). A
  /// connection counts in the limits from its accept, its handshake included.
  void setTls(std::shared_ptr<const TlsContext> tls);
  bool speaksTls() const { return tls_ != nullptr; }

  /// The client's address in dotted form.
  QString remoteHost(ConnectionRef connection) const;
  /// The terminator incoming data is split on; empty delivers data as it arrives.
  void setLineEnd(ConnectionRef connection, const QByteArray& eol);
  /// Hands data over for sending. @return 0 when all was taken, kErrorWouldBlock when only
  /// `bytesSent` bytes were, kErrorNotConnected when the connection has ended.
  int dataToSend(ConnectionRef connection, const QByteArray& data);
  /// Hands a stretch of an open file over for sending, which the system then copies from the
  /// file itself; it counts against the send buffer like data. A read failure on the way sends
  /// the source's failure text in place of the rest of its stretches. @return as `dataToSend`.
  int fileToSend(ConnectionRef connection, const FileStretch& stretch);
  /// How much the last `dataToSend` on this connection took.
  qsizetype bytesSent(ConnectionRef connection) const;
  /// Bytes handed over and not yet passed to the system; never more than the send buffer limit.
  qint64 pendingBytes(ConnectionRef connection) const;
  /// Writing False: sends what was handed over, then closes; `connectionClosed` follows.
  void setConnected(ConnectionRef connection, bool connected);
  /// Ends the connection without sending what is still unsent (a viewer that stopped taking
  /// the stream); `connectionClosed` follows at the end of the turn.
  void abort(ConnectionRef connection);
  /// Connections open now.
  int connectionCount() const { return open_; }

  const ListenerLimits& limits() const { return limits_; }

protected:
  void timerEvent(QTimerEvent* event) override;

signals:
  void connectionOpened(vantelo::ConnectionRef connection);
  /// A line of input (without its end when `eol`), or a piece of one; the text is valid during
  /// the call only.
  void dataIn(vantelo::ConnectionRef connection, QByteArrayView text, bool eol);
  /// A connection whose `dataToSend` took only part has room again.
  void readyToSend(vantelo::ConnectionRef connection);
  /// The connection has ended: closed after its data went out, reset, or cut for stalling. A
  /// client that only shuts its sending side ends the connection only while nothing was handed
  /// over to it; otherwise it still receives everything.
  void connectionClosed(vantelo::ConnectionRef connection);

private:
  class Connection;

  /// Takes the connections waiting on the listening socket.
  void acceptWaiting();
  void accept(int descriptor, const QString& host);
  /// With every slot taken, the connection a newcomer from `host` takes the slot of: the oldest
  /// of the address holding the most connections, when `host` holds fewer even with the
  /// newcomer. Nothing otherwise, and the newcomer is closed.
  Connection* displacedBy(const QString& host) const;
  void hookDispatcher();
  /// Work left for the end of the turn, when the event loop is about to wait: the gathered data
  /// is pushed, then the connections that ended are released.
  void endTurn();
  /// Releases the connections whose end is decided; from a top-level event only.
  void releaseEnding();
  void awaitEndOfTurn();
  void awaitPush(Connection* connection);
  void deliverInput(Connection* connection);
  /// Ends the connection now: from a top-level event only, since `connectionClosed` goes out at
  /// once.
  void release(Connection* connection);
  /// Closes the socket and releases the connection at the end of the turn.
  void releaseLater(Connection* connection);
  Connection* find(ConnectionRef connection) const;
  /// What `dataToSend` and `fileToSend` share: takes what fits of `size` with `gather`.
  template <typename Gather> int handOver(ConnectionRef connection, qint64 size, Gather gather);

  ListenerLimits limits_;
  quint16 localPort_ = 0;
  std::unique_ptr<QTcpServer> server_;
  /// Declared before the connections' table: every connection leaves it as it closes.
  std::unique_ptr<ReadinessSet> readiness_;
  /// The listening socket in the readiness set, while listening.
  std::optional<ReadinessSet::Interest> listening_;
  QBasicTimer acceptRest_;
  std::vector<Connection*> slots_;
  QHash<QString, int> perAddress_;
  int open_ = 0;
  int peakSinceTrim_ = 0;
  quint64 nextSerial_ = 1;
  /// Connections holding gathered data, pushed when the event loop is about to wait.
  std::vector<ConnectionRef> awaitingPush_;
  std::vector<ConnectionRef> awaitingRelease_;
  /// What the end of the turn works through: one of the lists above, swapped in.
  std::vector<ConnectionRef> turnWork_;
  bool dispatcherHooked_ = false;
  QBasicTimer pushTimer_;
  PipeSignalHold pipeSignal_;
  std::shared_ptr<const TlsContext> tls_;
};

} // namespace vantelo
