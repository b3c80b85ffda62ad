#pragma once

#include "webserver/tls_context.h"

#include <QtGlobal>

#include <memory>

using SSL = struct ssl_st;

namespace vantelo {

/// TLS on one accepted, non-blocking socket: every call does what the socket allows now and
/// says what it waits for, so the listener drives it from its readiness events like plain data.
/// Nothing it writes raises SIGPIPE, whichever call writes.
class TlsSession {
public:
  /// What a call achieved.
  enum class Outcome {
    Done,
    /// Nothing until the socket is readable again.
    WantsRead,
    /// Nothing until the socket has room again.
    WantsWrite,
    /// The peer closed TLS properly (reads only).
    Closed,
    Failed,
  };

  TlsSession(std::shared_ptr<const TlsContext> context, int descriptor);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  bool established() const { return established_; }
  /// Moves the handshake on; Done once it is complete.
  Outcome handshake();
  /// Reads decrypted bytes; `got` is set for Done.
  Outcome read(char* buffer, qsizetype size, qsizetype& got);
  /// Input already taken from the socket and not yet delivered (the rest of a record, or records
  /// read ahead), which no readiness event announces. Part of a record may be all it holds, so
  /// a read may still want more.
  bool holdsInput() const;
  /// What follows the bytes of a write.
  enum class Ending {
    /// More data, or nothing for a while: the bytes go out now.
    Open,
    /// Only the close alert and the end of the connection, which share the bytes' segment: the
    /// system holds the bytes until the socket is closed, which must come soon.
    Follows,
  };
  /// Writes `size` bytes as records; Done only when all went out. After WantsWrite the same
  /// bytes must be offered again.
  Outcome write(const char* data, qsizetype size, Ending ending = Ending::Open);
  /// Sends the close alert, if the socket takes it now; nothing is waited for. The socket must
  /// be closed right after, which is what sends the alert.
  void closeNotify();

private:
  Outcome outcomeOf(int result);

  std::shared_ptr<const TlsContext> context_;
  SSL* ssl_;
  bool established_ = false;
  /// Read by the socket's sending: the bytes being written are held for the connection's end.
  bool endFollows_ = false;
};

} // namespace vantelo
