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
  /// Decrypted bytes held from a record already read, which no readiness event announces.
  bool holdsInput() const;
  /// Writes `size` bytes as records; Done only when all went out. After WantsWrite the same
  /// bytes must be offered again.
  Outcome write(const char* data, qsizetype size);
  /// Sends the close alert, if the socket takes it now; nothing is waited for.
  void closeNotify();

private:
  Outcome outcomeOf(int result);

  std::shared_ptr<const TlsContext> context_;
  SSL* ssl_;
  bool established_ = false;
};

} // namespace vantelo
