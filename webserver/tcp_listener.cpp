#include "webserver/tcp_listener.h"

#include "webserver/readiness_set.h"
#include "webserver/tls_session.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cerrno>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// What one read takes of a client's input; the line splitting takes it from there, so a client
/// that sends without end cannot grow the process.
constexpr std::size_t kReadSize = std::size_t{16} * 1024;
/// Input left unread when a connection closes makes the system answer with a reset, which can
/// destroy the response in the client's buffer; this much is read away first.
constexpr int kMostReadsBeforeClose = 4;
/// What the system may hold of a connection's unsent data. Left to itself it grows a socket's
/// buffer to megabytes for a client that does not read, which a thousand such clients turn into
/// gigabytes of kernel memory; this still keeps a fast client's line full.
constexpr int kSystemSendBuffer = 128 * 1024;
/// After this many connections at once, the memory they held is handed back to the system once
/// they have fallen to a part of the peak; the allocator would otherwise keep the flood's peak
/// for ever. Not only when the last has gone: a live viewer's connection stays for hours.
constexpr int kTrimAfterPeak = 64;
constexpr int kTrimAtPartOfPeak = 4;
/// Room for bursts of connections on top of the ones being served.
constexpr int kListenBacklog = 1024;
/// Handed-over pieces shorter than this are joined into one; longer ones (file chunks) are kept
/// as they came.
constexpr qsizetype kJoinBelow = 2048;
/// Longest that handed-over data waits to be gathered with more while the loop keeps turning.
constexpr std::chrono::milliseconds kLongestHold{5};
/// Pieces of one vectored send; with joined short pieces a full send buffer holds fewer.
constexpr std::size_t kMostPiecesPerSend = 128;
/// What one TLS record carries at most: data goes out in records this full where it can.
constexpr qsizetype kTlsRecordSize = 16384;

QString dottedAddress(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

/// The client's address in dotted form. IPv4 clients of the listening socket, which takes both
/// kinds, arrive as mapped IPv6 addresses; they are written out directly, as every connection
/// needs its address, and only other IPv6 addresses take the way through QHostAddress.
QString peerAddress(const sockaddr_storage& peer) {
  const unsigned char* v4 = nullptr;
  if (peer.ss_family == AF_INET) {
    v4 = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
  } else if (const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
             peer.ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
    v4 = &v6.sin6_addr.s6_addr[12];
  }
  if (v4 == nullptr) {
    return dottedAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&peer)));
  }
  // At most four bytes an octet, fifteen in all; written digit by digit so that the compiler
  // sees the bound (std::to_chars may answer the end of the buffer, which GCC counts against the
  // dot written after it).
  std::array<char, INET_ADDRSTRLEN> text{};
  char* at = text.data();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      *at++ = '.';
    }
    const unsigned octet = v4[i];
    if (octet >= 100) {
      *at++ = static_cast<char>('0' + octet / 100);
    }
    if (octet >= 10) {
      *at++ = static_cast<char>('0' + octet / 10 % 10);
    }
    *at++ = static_cast<char>('0' + octet % 10);
  }
  return QString::fromLatin1(text.data(), at - text.data());
}

int msec(std::chrono::milliseconds duration) {
  return static_cast<int>(duration.count());
}

/// Connections accepted in one turn of the event loop; more stay queued and wake it again.
constexpr int kMostAcceptsPerTurn = 64;
/// How long accepting rests when the process has no descriptor left for another connection; the
/// waiting connection would otherwise report itself ready at every turn.
constexpr std::chrono::milliseconds kAcceptRest{100};

/// A connection's key in the readiness set: its identifier in the low bits, its serial above.
/// Identifiers start at 1, so the key 0 is the listening socket's.
constexpr quint64 kListeningKey = 0;
constexpr int kIdentifierBits = 20;
constexpr quint64 kIdentifierMask = (quint64{1} << kIdentifierBits) - 1;

quint64 keyOf(ConnectionRef ref) {
  return (ref.serial << kIdentifierBits) | static_cast<quint64>(ref.id);
}

ConnectionRef refOf(quint64 key) {
  return {static_cast<int>(key & kIdentifierMask), key >> kIdentifierBits};
}

/// Failures of a file's sending that lie with the connection, not with the file.
bool isConnectionFailure(int error) {
  return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

} // namespace

/// One accepted socket and what the listener keeps for it.
class TcpListener::Connection : public QObject {
public:
  Connection(TcpListener& owner, int descriptor, ConnectionRef ref, QString remoteHost)
      : owner_(owner), fd_(descriptor), ref_(ref), remoteHost_(std::move(remoteHost)),
        interest_(*owner.readiness_, descriptor, keyOf(ref)),
        tls_(owner.tls_ ? std::make_unique<TlsSession>(owner.tls_, descriptor) : nullptr) {}

  ~Connection() override { closeDescriptor(); }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ConnectionRef ref() const { return ref_; }
  const QString& remoteHost() const { return remoteHost_; }

  QByteArray eol;
  QByteArray pending;
  qsizetype bytesSent = 0;
  /// Listed for the push before the event loop waits.
  bool awaitingPush = false;
  bool delivering = false;
  /// The response is complete: what was handed over goes out, then the connection closes.
  bool closing = false;
  /// The end is decided; `connectionClosed` follows on a later turn.
  bool ending = false;
  /// Released: the slot is free and the record goes with the delivery that holds it.
  bool ended = false;

  /// Handed over and not yet taken by the system: what the send buffer limit bounds.
  qint64 unsent() const { return queuedBytes_; }

  /// Data handed over waits here; a response is made of short lines and 16 KB chunks, and the
  /// lines are gathered so that they go out together in one vectored send with the chunks (the
  /// caller's own shared bytes, never copied).
  void gather(const QByteArray& data) {
    queuedBytes_ += data.size();
    handedOver_ = true;
    // Short lines are joined, so the pieces stay few whatever a response is made of.
    if (data.size() < kJoinBelow && !queue_.empty() && !queue_.back().isStretch() &&
        queue_.back().bytes.size() < kJoinBelow) {
      queue_.back().bytes += data;
    } else {
      queue_.push_back({data, {}});
    }
  }

  /// A stretch that continues the last one of the same file joins it, so that the system sends
  /// a whole file's chunks in one call.
  void gather(const FileStretch& stretch) {
    queuedBytes_ += stretch.length;
    handedOver_ = true;
    if (!queue_.empty() && queue_.back().isStretch()) {
      FileStretch& last = queue_.back().stretch;
      if (last.source == stretch.source && last.offset + last.length == stretch.offset) {
        last.length += stretch.length;
        return;
      }
    }
    queue_.push_back({{}, stretch});
  }

  /// Passes what the system takes on to it and arranges for the rest: a write event while any
  /// is left, the close once a closing connection has none, the end on a send failure.
  void flush() {
    if (ending) {
      return;
    }
    if (tls_ && !tls_->established()) {
      // Sent once the handshake is done.
      return;
    }
    if (!send()) {
      owner_.releaseLater(this);
      return;
    }
    interest_.set(interest_.reading(), holdsUnsent());
    if (holdsUnsent()) {
      if (!stallTimer_.isActive()) {
        stallTimer_.start(msec(owner_.limits_.requestTimeout), this);
      }
      return;
    }
    stallTimer_.stop();
    if (closing) {
      readAwayInput();
      owner_.releaseLater(this);
    }
  }

  /// The caller found the buffer full; `readyToSend` goes out once there is room again.
  void wantRoom() { wantsRoom_ = true; }

  /// The close that follows resets the connection: the system drops what is unsent instead of
  /// holding it for a client that does not read.
  void dropUnsentOnClose() {
    resetting_ = true;
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }

  /// Reads what has arrived with the connection, then watches the socket for more, unless the
  /// connection has already ended: a client's request often comes with its connection, and is
  /// then answered without a turn of the event loop or a change of the readiness set.
  void start() {
    if (tls_) {
      handshakeTimer_.start(msec(owner_.limits_.handshakeTimeout), this);
      continueHandshake();
      return;
    }
    startReading();
  }

  void startReading() {
    readable();
    if (!ending && !inputEnded_) {
      interest_.set(true, interest_.writing());
    }
  }

  /// Moves the TLS handshake on as far as the socket allows; a client that never finishes it
  /// holds its slot no longer than the handshake time-out.
  void continueHandshake() {
    switch (tls_->handshake()) {
    case TlsSession::Outcome::Done:
      handshakeTimer_.stop();
      // Still watched for reading, as the request comes next: no change of the readiness set.
      interest_.set(true, false);
      startReading();
      if (!ending && holdsUnsent()) {
        flush();
      }
      break;
    case TlsSession::Outcome::WantsRead:
      interest_.set(true, false);
      break;
    case TlsSession::Outcome::WantsWrite:
      interest_.set(false, true);
      break;
    case TlsSession::Outcome::Closed:
    case TlsSession::Outcome::Failed:
      owner_.releaseLater(this);
      break;
    }
  }

  /// The socket is readable (or failed) or has room to send.
  void ready(bool readable, bool writable) {
    if (ending) {
      return;
    }
    if (tls_ && !tls_->established()) {
      continueHandshake();
      return;
    }
    QPointer<Connection> alive(this);
    if (readable && interest_.reading()) {
      this->readable();
    }
    if (writable && !alive.isNull() && !ending && holdsUnsent()) {
      flush();
    }
  }

  /// Closing takes the socket out of the readiness set as well; a copy of the descriptor in a
  /// child process between its fork and its exec keeps it there a moment longer, and what it
  /// reports then finds no connection under its key.
  void closeDescriptor() {
    stallTimer_.stop();
    handshakeTimer_.stop();
    if (fd_ >= 0) {
      if (tls_ && !resetting_) {
        tls_->closeNotify();
      }
      interest_.forget();
      ::close(fd_);
      fd_ = -1;
    }
  }

protected:
  // A client that stops reading keeps its response waiting for buffer room; once it has taken
  // nothing for the time-out it is cut, and its slot is free for others.
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == handshakeTimer_.timerId()) {
      handshakeTimer_.stop();
      owner_.releaseLater(this);
      return;
    }
    if (event->timerId() != stallTimer_.timerId()) {
      QObject::timerEvent(event);
      return;
    }
    stallTimer_.stop();
    if (!holdsUnsent() || ending) {
      return;
    }
    const auto stalled = std::chrono::milliseconds(sinceProgress_.elapsed());
    if (stalled >= owner_.limits_.requestTimeout) {
      owner_.releaseLater(this);
    } else {
      stallTimer_.start(msec(owner_.limits_.requestTimeout - stalled), this);
    }
  }

private:
  /// One piece of the send queue: bytes, or a stretch of a file when the stretch has a source.
  struct Piece {
    QByteArray bytes;
    FileStretch stretch;
    bool isStretch() const { return stretch.source != nullptr; }
    qint64 size() const { return isStretch() ? stretch.length : bytes.size(); }
  };

  enum class Sent { All, Full, ConnectionFailed };

  /// Something handed over has not been taken by the system yet.
  bool holdsUnsent() const { return !queue_.empty() || !tlsRecord_.isEmpty(); }

  /// @return false when the connection failed (reset, or closed by the client).
  bool send() {
    bool progressed = false;
    Sent result = Sent::All;
    const PipeSignalHold::Scope pipeSignal(owner_.pipeSignal_);
    while (holdsUnsent() && result == Sent::All) {
      if (tls_) {
        result = sendRecord(progressed);
      } else {
        result = queue_.front().isStretch() ? sendStretch(progressed) : sendBytes(progressed);
      }
    }
    if (result == Sent::ConnectionFailed) {
      return false;
    }
    if (progressed) {
      sinceProgress_.start();
    }
    if (wantsRoom_ && queuedBytes_ < owner_.limits_.sendBufferLimit) {
      wantsRoom_ = false;
      // Never from inside a call of the request side: it resumes on a turn of its own.
      QMetaObject::invokeMethod(
          &owner_,
          [listener = &owner_, ref = ref_] {
            if (listener->find(ref) != nullptr) {
              emit listener->readyToSend(ref);
            }
          },
          Qt::QueuedConnection);
    }
    return true;
  }

  /// Sends the byte pieces at the front of the queue in one vectored call.
  Sent sendBytes(bool& progressed) {
    std::array<iovec, kMostPiecesPerSend> vector{};
    std::size_t count = 0;
    std::size_t offered = 0;
    auto piece = queue_.begin();
    for (; piece != queue_.end() && !piece->isStretch() && count < vector.size();
         ++piece, ++count) {
      const qsizetype skip = count == 0 ? frontOffset_ : 0;
      // sendmsg only reads through the pointer.
      vector[count].iov_base = const_cast<char*>(piece->bytes.constData() + skip);
      vector[count].iov_len = static_cast<std::size_t>(piece->bytes.size() - skip);
      offered += vector[count].iov_len;
    }
    msghdr message{};
    message.msg_iov = vector.data();
    message.msg_iovlen = count;
    // A file's stretch right behind the bytes (a response's head) shares their segment.
    const int more = piece != queue_.end() && piece->isStretch() ? MSG_MORE : 0;
    ssize_t sent = 0;
    do {
      sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT | more);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Full : Sent::ConnectionFailed;
    }
    consume(static_cast<qsizetype>(sent));
    progressed = progressed || sent > 0;
    return static_cast<std::size_t>(sent) < offered ? Sent::Full : Sent::All;
  }

  /// Lets the system send the stretch at the front of the queue from its file.
  Sent sendStretch(bool& progressed) {
    FileStretch& stretch = queue_.front().stretch;
    if (stretch.source->failed()) {
      dropFront();
      return Sent::All;
    }
    off_t offset = stretch.offset;
    owner_.pipeSignal_.block();
    ssize_t sent = 0;
    do {
      sent = ::sendfile(fd_, stretch.source->reader().descriptor(), &offset,
                        static_cast<std::size_t>(stretch.length));
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return Sent::Full;
    }
    if (sent < 0 && isConnectionFailure(errno)) {
      owner_.pipeSignal_.noteBroken();
      return Sent::ConnectionFailed;
    }
    if (sent <= 0) {
      // A file that ends early (cut short while it is sent) or cannot be read.
      replaceFrontFile(sent == 0 ? EIO : errno, stretch.offset);
      return Sent::All;
    }
    progressed = true;
    queuedBytes_ -= sent;
    stretch.offset += sent;
    stretch.length -= sent;
    if (stretch.length > 0) {
      return Sent::Full;
    }
    queue_.pop_front();
    return Sent::All;
  }

  /// Sends the next TLS record, made of what the queue holds first: bytes as they are, a file's
  /// stretch read from the file, since the system cannot encrypt what it copies from a file.
  /// A record the socket did not take is offered again, whole, as TLS requires.
  Sent sendRecord(bool& progressed) {
    if (tlsRecord_.isEmpty()) {
      fillRecord();
      if (tlsRecord_.isEmpty()) {
        return Sent::All;
      }
    }
    // The last record of a response shares its segment with the close alert and the end of
    // the connection: one segment for the client to take instead of three.
    const TlsSession::Ending after =
        closing && queue_.empty() ? TlsSession::Ending::Follows : TlsSession::Ending::Open;
    switch (tls_->write(tlsRecord_.constData(), tlsRecord_.size(), after)) {
    case TlsSession::Outcome::Done:
      queuedBytes_ -= tlsRecord_.size();
      tlsRecord_.clear();
      progressed = true;
      return Sent::All;
    case TlsSession::Outcome::WantsRead:
    case TlsSession::Outcome::WantsWrite:
      return Sent::Full;
    case TlsSession::Outcome::Closed:
    case TlsSession::Outcome::Failed:
      break;
    }
    return Sent::ConnectionFailed;
  }

  /// Moves up to a record's worth from the front of the queue into the record; the bytes stay
  /// counted as unsent until the record has gone out.
  void fillRecord() {
    while (tlsRecord_.size() < kTlsRecordSize && !queue_.empty()) {
      const qsizetype room = kTlsRecordSize - tlsRecord_.size();
      Piece& front = queue_.front();
      if (!front.isStretch()) {
        const qsizetype take = std::min(room, front.bytes.size() - frontOffset_);
        tlsRecord_.append(front.bytes.constData() + frontOffset_, take);
        frontOffset_ += take;
        if (frontOffset_ == front.bytes.size()) {
          queue_.pop_front();
          frontOffset_ = 0;
        }
        continue;
      }
      FileStretch& stretch = front.stretch;
      if (stretch.source->failed()) {
        dropFront();
        continue;
      }
      const qsizetype at = tlsRecord_.size();
      const auto want = static_cast<qsizetype>(std::min<qint64>(room, stretch.length));
      tlsRecord_.resize(at + want);
      ssize_t got = 0;
      do {
        got = ::pread(stretch.source->reader().descriptor(), tlsRecord_.data() + at,
                      static_cast<std::size_t>(want), stretch.offset);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) {
        tlsRecord_.resize(at);
        replaceFrontFile(got == 0 ? EIO : errno, stretch.offset);
        continue;
      }
      tlsRecord_.resize(at + got);
      stretch.offset += got;
      stretch.length -= got;
      if (stretch.length == 0) {
        queue_.pop_front();
      }
    }
  }

  /// The file of the front stretch failed after `reached` of its bytes: its failure text, if it
  /// has one, takes the place of its stretches.
  void replaceFrontFile(int error, qint64 reached) {
    const std::shared_ptr<FileSource> source = queue_.front().stretch.source;
    const QByteArray text = source->fail(error, reached);
    dropFront();
    for (auto piece = queue_.begin(); piece != queue_.end();) {
      if (piece->stretch.source == source) {
        queuedBytes_ -= piece->stretch.length;
        piece = queue_.erase(piece);
      } else {
        ++piece;
      }
    }
    if (!text.isEmpty()) {
      queuedBytes_ += text.size();
      queue_.push_front({text, {}});
    }
  }

  void dropFront() {
    queuedBytes_ -= queue_.front().size();
    queue_.pop_front();
  }

  void consume(qsizetype sent) {
    queuedBytes_ -= sent;
    sent += frontOffset_;
    while (!queue_.empty() && sent >= queue_.front().size()) {
      sent -= queue_.front().size();
      queue_.pop_front();
    }
    frontOffset_ = sent;
  }

  enum class Received { Data, Nothing, End, Failed };

  /// Reads what has arrived, decrypted when the connection speaks TLS.
  Received receive(char* buffer, qsizetype size, qsizetype& got) {
    if (tls_) {
      switch (tls_->read(buffer, size, got)) {
      case TlsSession::Outcome::Done:
        return Received::Data;
      case TlsSession::Outcome::WantsRead:
      case TlsSession::Outcome::WantsWrite:
        return Received::Nothing;
      case TlsSession::Outcome::Closed:
        return Received::End;
      case TlsSession::Outcome::Failed:
        break;
      }
      return Received::Failed;
    }
    const ssize_t read = ::read(fd_, buffer, static_cast<std::size_t>(size));
    got = read;
    if (read < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Received::Nothing
                                                                       : Received::Failed;
    }
    return read == 0 ? Received::End : Received::Data;
  }

  void readable() {
    QPointer<Connection> alive(this);
    // A TLS record read whole may hold more than one read takes, and records read ahead are
    // held whole; no readiness event announces them. What is held may also be only the start
    // of a record, and then the read that wants more ends the round.
    for (bool more = true; more;) {
      more = readOnce() && !alive.isNull() && !ending && tls_ && tls_->holdsInput();
    }
  }

  /// @return whether input was delivered.
  bool readOnce() {
    char buffer[kReadSize];
    qsizetype got = 0;
    const Received received = receive(buffer, sizeof buffer, got);
    if (received == Received::Nothing) {
      return false;
    }
    if (received == Received::Failed) {
      owner_.releaseLater(this);
      return false;
    }
    if (received == Received::End) {
      // The client has shut its sending side. Once a response is on its way that is no end:
      // the client still reads it, and only a reset or a failed send ends it early.
      inputEnded_ = true;
      interest_.set(false, interest_.writing());
      if (!handedOver_ && !closing) {
        owner_.releaseLater(this);
      }
      return false;
    }
    pending.append(buffer, got);
    owner_.deliverInput(this);
    return true;
  }

  void readAwayInput() {
    char buffer[kReadSize];
    for (int i = 0; i < kMostReadsBeforeClose; ++i) {
      if (::read(fd_, buffer, sizeof buffer) <= 0) {
        return;
      }
    }
  }

  TcpListener& owner_;
  int fd_;
  ConnectionRef ref_;
  QString remoteHost_;
  ReadinessSet::Interest interest_;
  /// A list rather than a deque, which allocates even while empty.
  QList<Piece> queue_;
  /// What of the first piece has gone out already.
  qsizetype frontOffset_ = 0;
  qsizetype queuedBytes_ = 0;
  bool handedOver_ = false;
  bool wantsRoom_ = false;
  bool inputEnded_ = false;
  QBasicTimer stallTimer_;
  QElapsedTimer sinceProgress_;
  /// TLS on this connection, when the listener speaks it; the handshake comes first.
  std::unique_ptr<TlsSession> tls_;
  /// The TLS record on its way: offered again as it is until the socket takes it.
  QByteArray tlsRecord_;
  QBasicTimer handshakeTimer_;
  /// The close resets the connection: no close alert.
  bool resetting_ = false;
};

TcpListener::TcpListener(const ListenerLimits& limits, QObject* parent)
    : QObject(parent), limits_(limits), server_(std::make_unique<QTcpServer>()),
      readiness_(std::make_unique<ReadinessSet>([this](quint64 key, bool readable, bool writable) {
        const PipeSignalHold::Scope pipeSignal(pipeSignal_);
        if (key == kListeningKey) {
          acceptWaiting();
        } else if (Connection* found = find(refOf(key))) {
          found->ready(readable, writable);
        }
        // Nothing of a request's handling is on the stack here. A client reading its response
        // up to the close would otherwise wait for every other socket of this turn, full TLS
        // handshakes among them, before its connection closes.
        releaseEnding();
      })),
      slots_(static_cast<std::size_t>(limits.maxConnections) + 1, nullptr) {
  server_->setListenBacklogSize(kListenBacklog);
}

TcpListener::~TcpListener() {
  for (Connection* connection : slots_) {
    delete connection;
  }
}

QString TcpListener::localHost() const {
  return QHostInfo::localHostName();
}

quint16 TcpListener::localPort() const {
  return server_->isListening() ? server_->serverPort() : localPort_;
}

void TcpListener::setTls(std::shared_ptr<const TlsContext> tls) {
  tls_ = std::move(tls);
}

QString TcpListener::setListening(bool listening) {
  if (!listening) {
    if (listening_) {
      listening_->set(false, false);
      listening_.reset();
    }
    acceptRest_.stop();
    server_->close();
    return {};
  }
  if (server_->isListening()) {
    return {};
  }
  if (!server_->listen(QHostAddress::Any, localPort_)) {
    return server_->errorString();
  }
  // QTcpServer binds and reports failures in Qt's words; the listener accepts on its socket
  // itself, in one call that also gives the address and the non-blocking mode.
  server_->pauseAccepting();
  const auto descriptor = static_cast<int>(server_->socketDescriptor());
  // Accepted sockets inherit both options, which spares two calls per connection. What goes
  // out is already gathered into few large writes; holding a partial segment back for an
  // acknowledgement would only add the client's delayed-ACK time.
  const int on = 1;
  ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &kSystemSendBuffer, sizeof kSystemSendBuffer);
  listening_.emplace(*readiness_, descriptor, kListeningKey);
  listening_->set(true, false);
  return {};
}

bool TcpListener::isListening() const {
  return server_->isListening();
}

QString TcpListener::remoteHost(ConnectionRef connection) const {
  const Connection* found = find(connection);
  return found == nullptr ? QString() : found->remoteHost();
}

void TcpListener::setLineEnd(ConnectionRef connection, const QByteArray& eol) {
  if (Connection* found = find(connection)) {
    found->eol = eol;
  }
}

int TcpListener::dataToSend(ConnectionRef connection, const QByteArray& data) {
  return handOver(connection, data.size(), [&data](Connection& found, qint64 take) {
    found.gather(take == data.size() ? data : data.left(take));
  });
}

int TcpListener::fileToSend(ConnectionRef connection, const FileStretch& stretch) {
  Connection* found = find(connection);
  if (found != nullptr && stretch.source->failed()) {
    // Its failure text is already on its way in place of the file's rest.
    found->bytesSent = stretch.length;
    return 0;
  }
  return handOver(connection, stretch.length, [&stretch](Connection& taker, qint64 take) {
    taker.gather(FileStretch{stretch.source, stretch.offset, take});
  });
}

template <typename Gather>
int TcpListener::handOver(ConnectionRef connection, qint64 size, Gather gather) {
  Connection* found = find(connection);
  if (found == nullptr || found->closing || found->ending) {
    return kErrorNotConnected;
  }
  found->bytesSent = 0;
  // Before reporting a full buffer, let the system take what it can of what was gathered.
  if (found->unsent() + size > limits_.sendBufferLimit) {
    found->flush();
    if (found->ending) {
      return kErrorNotConnected;
    }
  }
  const qint64 room = limits_.sendBufferLimit - found->unsent();
  const qint64 take = std::clamp<qint64>(room, 0, size);
  found->bytesSent = take;
  if (take > 0) {
    const bool first = found->unsent() == 0;
    gather(*found, take);
    if (first) {
      awaitPush(found);
    }
  }
  if (take < size) {
    found->wantRoom();
    return kErrorWouldBlock;
  }
  return 0;
}

void TcpListener::awaitPush(Connection* connection) {
  if (!connection->awaitingPush) {
    connection->awaitingPush = true;
    awaitingPush_.push_back(connection->ref());
    awaitEndOfTurn();
  }
}

void TcpListener::awaitEndOfTurn() {
  hookDispatcher();
  // The loop may also be kept turning without ever waiting (a busy wait that processes events);
  // the work is held back no longer than this then. The timer runs on while work keeps coming,
  // instead of being started and stopped in every turn.
  if (!pushTimer_.isActive()) {
    pushTimer_.start(msec(kLongestHold), Qt::PreciseTimer, this);
  }
}

void TcpListener::timerEvent(QTimerEvent* event) {
  if (event->timerId() == pushTimer_.timerId()) {
    if (awaitingPush_.empty() && awaitingRelease_.empty()) {
      pushTimer_.stop();
    }
    endTurn();
  } else if (event->timerId() == acceptRest_.timerId()) {
    acceptRest_.stop();
    if (listening_) {
      listening_->set(true, false);
    }
  } else {
    QObject::timerEvent(event);
  }
}

void TcpListener::hookDispatcher() {
  if (!dispatcherHooked_) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TcpListener::endTurn);
      dispatcherHooked_ = true;
    }
  }
}

void TcpListener::endTurn() {
  const PipeSignalHold::Scope pipeSignal(pipeSignal_);
  // Each list is swapped with the turn's own, so that what is listed meanwhile waits for the
  // next turn, and both keep their room for every turn after.
  turnWork_.swap(awaitingPush_);
  for (const ConnectionRef ref : turnWork_) {
    if (Connection* found = find(ref)) {
      found->awaitingPush = false;
      found->flush();
    }
  }
  turnWork_.clear();
  // After the pushes, so that a connection whose last data went out now ends in this turn.
  releaseEnding();
}

void TcpListener::releaseEnding() {
  turnWork_.swap(awaitingRelease_);
  for (const ConnectionRef ref : turnWork_) {
    if (Connection* found = find(ref)) {
      release(found);
    }
  }
  turnWork_.clear();
}

qsizetype TcpListener::bytesSent(ConnectionRef connection) const {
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
  found->flush();
}

void TcpListener::abort(ConnectionRef connection) {
  if (Connection* found = find(connection); found != nullptr && !found->ending) {
    found->dropUnsentOnClose();
    releaseLater(found);
  }
}

void TcpListener::acceptWaiting() {
  const auto listening = static_cast<int>(server_->socketDescriptor());
  for (int accepted = 0; accepted < kMostAcceptsPerTurn;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int descriptor = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor >= 0) {
      ++accepted;
      accept(descriptor, peerAddress(peer));
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) {
      continue;
    }
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      listening_->set(false, false);
      acceptRest_.start(msec(kAcceptRest), this);
    }
    return;
  }
}

TcpListener::Connection* TcpListener::displacedBy(const QString& host) const {
  const auto busiest = std::max_element(perAddress_.cbegin(), perAddress_.cend());
  // Only for an address that would still hold fewer than the busiest one, so that two
  // addresses never take their slots back and forth.
  if (busiest == perAddress_.cend() || perAddress_.value(host) + 1 >= *busiest) {
    return nullptr;
  }
  Connection* oldest = nullptr;
  for (Connection* connection : slots_) {
    if (connection != nullptr && connection->remoteHost() == busiest.key() &&
        (oldest == nullptr || connection->ref().serial < oldest->ref().serial)) {
      oldest = connection;
    }
  }
  return oldest;
}

void TcpListener::accept(int descriptor, const QString& host) {
  if (host.isEmpty() || perAddress_.value(host) >= limits_.maxPerAddress) {
    ::close(descriptor);
    return;
  }
  auto freeSlot = std::find(slots_.begin() + 1, slots_.end(), nullptr);
  if (freeSlot == slots_.end()) {
    // Every slot is taken: a few addresses holding them all would shut every other client out
    // for as long as they keep their connections.
    Connection* displaced = displacedBy(host);
    if (displaced == nullptr) {
      ::close(descriptor);
      return;
    }
    freeSlot = slots_.begin() + displaced->ref().id;
    release(displaced);
  }
  const int id = static_cast<int>(freeSlot - slots_.begin());
  auto* connection = new Connection(*this, descriptor, {id, nextSerial_++}, host);
  *freeSlot = connection;
  ++perAddress_[host];
  peakSinceTrim_ = std::max(peakSinceTrim_, ++open_);
  const ConnectionRef ref = connection->ref();
  emit connectionOpened(ref);
  if (Connection* accepted = find(ref)) {
    accepted->start();
  }
}

void TcpListener::deliverInput(Connection* connection) {
  if (connection->delivering) {
    return;
  }
  QPointer<Connection> alive(connection);
  connection->delivering = true;
  // The lines are views into the input, which is cut once they have all gone out: a request's
  // lines cost no copies of their own.
  qsizetype taken = 0;
  while (!connection->ending) {
    const QByteArrayView pending = QByteArrayView(connection->pending).sliced(taken);
    const QByteArray& eol = connection->eol;
    QByteArrayView line;
    qsizetype used = 0;
    bool complete = false;
    if (eol.isEmpty()) {
      line = pending;
      used = pending.size();
    } else if (const qsizetype end = pending.indexOf(eol); end >= 0 && end <= limits_.lineLimit) {
      line = pending.first(end);
      used = end + eol.size();
      complete = true;
    } else if (pending.size() >= limits_.lineLimit + eol.size()) {
      line = pending.first(limits_.lineLimit);
      used = limits_.lineLimit;
    }
    if (!complete && line.isEmpty()) {
      break;
    }
    taken += used;
    emit dataIn(connection->ref(), line, complete);
    if (alive.isNull()) {
      return;
    }
  }
  connection->pending.remove(0, taken);
  connection->delivering = false;
  if (connection->ended) {
    connection->deleteLater();
  }
}

void TcpListener::releaseLater(Connection* connection) {
  if (connection->ending) {
    return;
  }
  connection->ending = true;
  // Nothing more is read or sent; the socket stays open until the release, so that a client
  // that sees it close finds the connection no longer counted.
  awaitingRelease_.push_back(connection->ref());
  awaitEndOfTurn();
}

void TcpListener::release(Connection* connection) {
  connection->ended = true;
  connection->closeDescriptor();
  slots_[static_cast<std::size_t>(connection->ref().id)] = nullptr;
  if (--perAddress_[connection->remoteHost()] == 0) {
    perAddress_.remove(connection->remoteHost());
  }
  --open_;
  emit connectionClosed(connection->ref());
  // A record whose input is being delivered further up the stack goes when that delivery ends;
  // otherwise nothing of it is on the stack, since releases run at the end of a turn.
  if (!connection->delivering) {
    delete connection;
  }
  if (peakSinceTrim_ >= kTrimAfterPeak && open_ * kTrimAtPartOfPeak <= peakSinceTrim_) {
    peakSinceTrim_ = open_;
    // After the records have gone, which is after this event.
    QMetaObject::invokeMethod(
        this, [] { ::malloc_trim(0); }, Qt::QueuedConnection);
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
