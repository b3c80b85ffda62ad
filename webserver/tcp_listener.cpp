#include "webserver/tcp_listener.h"

#include <QAbstractEventDispatcher>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimerEvent>

#include <algorithm>
#include <array>

#include <sys/socket.h>
#include <sys/uio.h>

namespace vantelo {

namespace {

/// What the socket may hold of unread input; the line splitting takes it from there, so a
/// client that sends without end cannot grow the process.
constexpr qint64 kReadBufferSize = 16 * 1024;
/// Room for bursts of connections on top of the ones being served.
constexpr int kListenBacklog = 1024;
/// Handed-over pieces shorter than this are joined into one; longer ones (file chunks) are kept
/// as they came.
constexpr qsizetype kJoinBelow = 2048;
/// Longest that handed-over data waits to be gathered with more while the loop keeps turning.
constexpr std::chrono::milliseconds kLongestHold{5};
/// Pieces of one vectored send; with joined short pieces a full send buffer holds fewer.
constexpr std::size_t kMostPiecesPerSend = 128;

QString dottedAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

int msec(std::chrono::milliseconds duration) {
  return static_cast<int>(duration.count());
}

} // namespace

/// One accepted socket and what the listener keeps for it.
class TcpListener::Connection : public QObject {
public:
  Connection(TcpListener& owner, QTcpSocket* socket, ConnectionRef ref)
      : QObject(&owner), owner_(owner), socket_(socket), ref_(ref),
        remoteHost_(dottedAddress(socket->peerAddress())) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBufferSize);
    // What goes out is already gathered into few large writes (see `gathered`); holding a
    // partial segment back for an acknowledgement would only add the client's delayed-ACK time.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  }

  QTcpSocket* socket() const { return socket_; }
  ConnectionRef ref() const { return ref_; }
  const QString& remoteHost() const { return remoteHost_; }

  QByteArray eol;
  QByteArray pending;
  /// Data handed over and not yet passed to the socket. A response is written line by line with
  /// a yield after each; passing every line to the system on its own costs a system call and a
  /// segment each, so the lines are gathered and go out together when the response closes, when
  /// the next data would not fit, or when the event loop is about to wait. File chunks are kept
  /// as the caller's own (shared) bytes and go out with the lines in one vectored send.
  std::vector<QByteArray> gathered;
  qsizetype gatheredBytes = 0;
  /// Listed for the push before the event loop waits.
  bool awaitingPush = false;
  qsizetype bytesSent = 0;
  bool delivering = false;
  bool closing = false;
  bool ended = false;

  /// Handed over and not yet taken by the system: what the send buffer limit bounds.
  qint64 unsent() const { return gatheredBytes + socket_->bytesToWrite(); }

  void gather(const QByteArray& data) {
    gatheredBytes += data.size();
    // Short lines are joined, so the pieces stay few whatever a response is made of.
    if (data.size() < kJoinBelow && !gathered.empty() && gathered.back().size() < kJoinBelow) {
      gathered.back() += data;
    } else {
      gathered.push_back(data);
    }
  }

  /// Passes the gathered data on to the system as far as it takes it; the rest waits in the
  /// socket's own buffer. @return false when the socket refused it (it has ended).
  bool pushGathered() {
    if (gathered.empty()) {
      return true;
    }
    const std::vector<QByteArray> out = std::exchange(gathered, {});
    gatheredBytes = 0;
    qsizetype direct = sendDirect(out);
    bool queued = false;
    for (const QByteArray& piece : out) {
      const qsizetype skip = std::min(direct, piece.size());
      direct -= skip;
      const qint64 rest = piece.size() - skip;
      if (rest == 0) {
        continue;
      }
      if (socket_->write(piece.constData() + skip, rest) != rest) {
        return false;
      }
      queued = true;
    }
    if (queued) {
      socket_->flush();
      wrote();
    }
    return true;
  }

  /// While the socket's buffer is empty, nothing of the connection is queued in front of the
  /// data, so it may go to the system at once: this spares the copies into one block and into
  /// the socket's buffer, and the arming of its write notifier, which costs the event loop a
  /// wake-up each time. Whatever the system does not take, or any failure, is left to the
  /// socket, which reports it. @return the bytes the system took.
  qsizetype sendDirect(const std::vector<QByteArray>& pieces) {
    const qintptr descriptor = socket_->socketDescriptor();
    if (descriptor < 0 || socket_->bytesToWrite() > 0 ||
        socket_->state() != QAbstractSocket::ConnectedState) {
      return 0;
    }
    std::array<iovec, kMostPiecesPerSend> vector{};
    const std::size_t count = std::min(pieces.size(), vector.size());
    for (std::size_t i = 0; i < count; ++i) {
      // sendmsg only reads through the pointer.
      vector[i].iov_base = const_cast<char*>(pieces[i].constData());
      vector[i].iov_len = static_cast<std::size_t>(pieces[i].size());
    }
    msghdr message{};
    message.msg_iov = vector.data();
    message.msg_iovlen = count;
    const ssize_t sent =
        ::sendmsg(static_cast<int>(descriptor), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent > 0 ? static_cast<qsizetype>(sent) : 0;
  }

  void wrote() {
    if (!stallTimer_.isActive()) {
      sinceProgress_.start();
      stallTimer_.start(msec(owner_.limits_.requestTimeout), this);
    }
  }

  void progressed() {
    sinceProgress_.restart();
    if (socket_->bytesToWrite() == 0) {
      stallTimer_.stop();
    }
  }

  /// The socket object outlives this record: it may be inside one of its own signals.
  void detachSocket() {
    socket_->disconnect();
    socket_->abort();
    socket_->setParent(nullptr);
    socket_->deleteLater();
  }

protected:
  // A client that stops reading would keep its response (and the responses nested under it)
  // waiting for buffer room for ever; once it has made no progress for the time-out it is cut.
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != stallTimer_.timerId()) {
      QObject::timerEvent(event);
      return;
    }
    stallTimer_.stop();
    if (socket_->bytesToWrite() == 0) {
      return;
    }
    const auto stalled = std::chrono::milliseconds(sinceProgress_.elapsed());
    if (stalled >= owner_.limits_.requestTimeout) {
      socket_->abort();
    } else {
      stallTimer_.start(msec(owner_.limits_.requestTimeout - stalled), this);
    }
  }

private:
  TcpListener& owner_;
  QTcpSocket* socket_;
  ConnectionRef ref_;
  QString remoteHost_;
  QBasicTimer stallTimer_;
  QElapsedTimer sinceProgress_;
};

TcpListener::TcpListener(const ListenerLimits& limits, QObject* parent)
    : QObject(parent), limits_(limits), server_(std::make_unique<QTcpServer>()),
      slots_(static_cast<std::size_t>(limits.maxConnections) + 1, nullptr) {
  server_->setListenBacklogSize(kListenBacklog);
  connect(server_.get(), &QTcpServer::newConnection, this, &TcpListener::acceptPending);
}

TcpListener::~TcpListener() {
  server_->disconnect(this);
  for (Connection* connection : slots_) {
    if (connection != nullptr) {
      connection->detachSocket();
      delete connection;
    }
  }
}

QString TcpListener::LocalHost() const {
  return QHostInfo::localHostName();
}

quint16 TcpListener::LocalPort() const {
  return server_->isListening() ? server_->serverPort() : localPort_;
}

QString TcpListener::setListening(bool listening) {
  if (!listening) {
    server_->close();
    return {};
  }
  if (server_->isListening() || server_->listen(QHostAddress::Any, localPort_)) {
    return {};
  }
  return server_->errorString();
}

bool TcpListener::Listening() const {
  return server_->isListening();
}

QString TcpListener::RemoteHost(ConnectionRef connection) const {
  const Connection* found = find(connection);
  return found == nullptr ? QString() : found->remoteHost();
}

void TcpListener::setEOL(ConnectionRef connection, const QByteArray& eol) {
  if (Connection* found = find(connection)) {
    found->eol = eol;
  }
}

int TcpListener::DataToSend(ConnectionRef connection, const QByteArray& data) {
  Connection* found = find(connection);
  if (found == nullptr || found->closing) {
    return kErrorNotConnected;
  }
  found->bytesSent = 0;
  // Before reporting a full buffer, let the system take what it can of what was gathered.
  if (found->unsent() + data.size() > limits_.sendBufferLimit && !found->pushGathered()) {
    return kErrorNotConnected;
  }
  const qint64 room = limits_.sendBufferLimit - found->unsent();
  const qsizetype take = std::clamp<qsizetype>(room, 0, data.size());
  found->bytesSent = take;
  if (take > 0) {
    gather(found, take == data.size() ? data : data.left(take));
  }
  return take == data.size() ? 0 : kErrorWouldBlock;
}

void TcpListener::gather(Connection* connection, const QByteArray& data) {
  const bool first = connection->gathered.empty();
  connection->gather(data);
  if (!first) {
    return;
  }
  if (!hookDispatcher()) {
    connection->pushGathered();
  } else if (!connection->awaitingPush) {
    connection->awaitingPush = true;
    awaitingPush_.push_back(connection->ref());
    // The loop may also be kept turning without ever waiting (a busy wait that processes
    // events); gathered data is held back no longer than this then.
    if (!pushTimer_.isActive()) {
      pushTimer_.start(msec(kLongestHold), Qt::PreciseTimer, this);
    }
  }
}

void TcpListener::timerEvent(QTimerEvent* event) {
  if (event->timerId() == pushTimer_.timerId()) {
    pushAllGathered();
  } else {
    QObject::timerEvent(event);
  }
}

bool TcpListener::hookDispatcher() {
  if (!dispatcherHooked_) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (dispatcher == nullptr) {
      return false;
    }
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &TcpListener::pushAllGathered);
    dispatcherHooked_ = true;
  }
  return true;
}

void TcpListener::pushAllGathered() {
  pushTimer_.stop();
  for (const ConnectionRef ref : std::exchange(awaitingPush_, {})) {
    if (Connection* found = find(ref)) {
      found->awaitingPush = false;
      found->pushGathered();
    }
  }
}

qsizetype TcpListener::BytesSent(ConnectionRef connection) const {
  const Connection* found = find(connection);
  return found == nullptr ? 0 : found->bytesSent;
}

qint64 TcpListener::pendingBytes(ConnectionRef connection) const {
  const Connection* found = find(connection);
  return found == nullptr ? 0 : found->unsent();
}

void TcpListener::setConnected(ConnectionRef connection, bool connected) {
  Connection* found = find(connection);
  if (connected || found == nullptr || found->closing) {
    return;
  }
  found->closing = true;
  found->pushGathered();
  found->socket()->disconnectFromHost();
}

void TcpListener::acceptPending() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    const auto freeSlot = std::find(slots_.begin() + 1, slots_.end(), nullptr);
    if (freeSlot == slots_.end()) {
      delete socket;
      continue;
    }
    const int id = static_cast<int>(freeSlot - slots_.begin());
    auto* connection = new Connection(*this, socket, {id, nextSerial_++});
    *freeSlot = connection;
    connect(socket, &QTcpSocket::readyRead, connection,
            [this, connection] { deliverInput(connection); });
    connect(socket, &QTcpSocket::bytesWritten, connection,
            [connection] { connection->progressed(); });
    connect(socket, &QTcpSocket::disconnected, connection,
            [this, connection] { release(connection); });
    emit Connected(connection->ref());
    // The client may have sent its request before it was accepted, or gone again already.
    if (socket->state() != QAbstractSocket::ConnectedState) {
      release(connection);
    } else if (socket->bytesAvailable() > 0) {
      deliverInput(connection);
    }
  }
}

void TcpListener::deliverInput(Connection* connection) {
  // Handlers yield to the event loop; input arriving meanwhile waits for the outer delivery.
  if (connection->delivering) {
    return;
  }
  QPointer<Connection> alive(connection);
  connection->delivering = true;
  while (!connection->ended) {
    QByteArray& pending = connection->pending;
    const QByteArray& eol = connection->eol;
    QByteArray line;
    bool complete = false;
    if (eol.isEmpty()) {
      line = std::exchange(pending, {});
    } else if (const qsizetype end = pending.indexOf(eol); end >= 0 && end <= limits_.lineLimit) {
      line = pending.left(end);
      pending.remove(0, end + eol.size());
      complete = true;
    } else if (pending.size() >= limits_.lineLimit + eol.size()) {
      line = pending.left(limits_.lineLimit);
      pending.remove(0, limits_.lineLimit);
    }
    if (!complete && line.isEmpty()) {
      if (connection->socket()->bytesAvailable() == 0) {
        break;
      }
      pending += connection->socket()->readAll();
      continue;
    }
    emit DataIn(connection->ref(), line, complete);
    if (alive.isNull()) {
      return;
    }
  }
  connection->delivering = false;
  if (connection->ended) {
    connection->deleteLater();
  }
}

void TcpListener::release(Connection* connection) {
  if (connection->ended) {
    return;
  }
  connection->ended = true;
  slots_[static_cast<std::size_t>(connection->ref().id)] = nullptr;
  connection->socket()->disconnect(connection);
  emit Disconnected(connection->ref());
  // A socket inside its own readyRead further up the stack must outlive that signal; a deferred
  // delete could run in a nested event loop before it returns, so the delivery deletes it.
  if (!connection->delivering) {
    connection->deleteLater();
  }
}

TcpListener::Connection* TcpListener::find(ConnectionRef connection) const {
  if (connection.id < 1 || connection.id >= static_cast<int>(slots_.size())) {
    return nullptr;
  }
  Connection* found = slots_[static_cast<std::size_t>(connection.id)];
  return found != nullptr && found->ref().serial == connection.serial ? found : nullptr;
}

} // namespace vantelo
