#include "webserver/tls_session.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace vantelo {

namespace {

/// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE on a connection the peer has
/// left, from any TLS call that writes (a send, an alert, the close alert) and ends the process.
/// This one sends with MSG_NOSIGNAL and is otherwise OpenSSL's own. Its data is the session's
/// flag that the connection's end follows the bytes being written.
int sendWithoutSignal(BIO* bio, const char* data, int length) {
  const bool endFollows = *static_cast<const bool*>(BIO_get_data(bio));
  ssize_t sent = 0;
  do {
    sent =
        ::send(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<std::size_t>(length),
               MSG_NOSIGNAL | MSG_DONTWAIT | (endFollows ? MSG_MORE : 0));
  } while (sent < 0 && errno == EINTR);
  BIO_clear_retry_flags(bio);
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    BIO_set_retry_write(bio);
  }
  return static_cast<int>(sent);
}

int receive(BIO* bio, char* data, int length) {
  ssize_t got = 0;
  do {
    got = ::recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<std::size_t>(length),
                 0);
  } while (got < 0 && errno == EINTR);
  BIO_clear_retry_flags(bio);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    BIO_set_retry_read(bio);
  } else if (got == 0) {
    BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
  }
  return static_cast<int>(got);
}

int putText(BIO* bio, const char* text) {
  return sendWithoutSignal(bio, text, static_cast<int>(std::strlen(text)));
}

const BIO_METHOD* socketWithoutSignal() {
  static BIO_METHOD* const method = [] {
    const BIO_METHOD* socket = BIO_s_socket();
    BIO_METHOD* own = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
    BIO_meth_set_write(own, sendWithoutSignal);
    BIO_meth_set_read(own, receive);
    BIO_meth_set_puts(own, putText);
    BIO_meth_set_ctrl(own, BIO_meth_get_ctrl(socket));
    BIO_meth_set_create(own, BIO_meth_get_create(socket));
    BIO_meth_set_destroy(own, BIO_meth_get_destroy(socket));
    return own;
  }();
  return method;
}

} // namespace

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context, int descriptor)
    : context_(std::move(context)), ssl_(SSL_new(context_->context())) {
  if (ssl_ != nullptr) {
    BIO* socket = BIO_new(socketWithoutSignal());
    if (socket != nullptr) {
      BIO_set_fd(socket, descriptor, BIO_NOCLOSE);
      BIO_set_data(socket, &endFollows_);
      SSL_set_bio(ssl_, socket, socket);
    }
    SSL_set_accept_state(ssl_);
  }
}

TlsSession::~TlsSession() {
  SSL_free(ssl_);
}

TlsSession::Outcome TlsSession::outcomeOf(int result) {
  switch (SSL_get_error(ssl_, result)) {
  case SSL_ERROR_WANT_READ:
    return Outcome::WantsRead;
  case SSL_ERROR_WANT_WRITE:
    return Outcome::WantsWrite;
  case SSL_ERROR_ZERO_RETURN:
    return Outcome::Closed;
  default:
    // A client's failure is its own; the next connection must not find its errors queued.
    ERR_clear_error();
    return Outcome::Failed;
  }
}

TlsSession::Outcome TlsSession::handshake() {
  if (ssl_ == nullptr) {
    return Outcome::Failed;
  }
  const int result = SSL_do_handshake(ssl_);
  if (result == 1) {
    established_ = true;
    return Outcome::Done;
  }
  return outcomeOf(result);
}

TlsSession::Outcome TlsSession::read(char* buffer, qsizetype size, qsizetype& got) {
  std::size_t read = 0;
  const int result = SSL_read_ex(ssl_, buffer, static_cast<std::size_t>(size), &read);
  if (result == 1) {
    got = static_cast<qsizetype>(read);
    return Outcome::Done;
  }
  return outcomeOf(result);
}

bool TlsSession::holdsInput() const {
  // Also what was read ahead and not yet decrypted, which SSL_pending does not count.
  return ssl_ != nullptr && SSL_has_pending(ssl_) == 1;
}

TlsSession::Outcome TlsSession::write(const char* data, qsizetype size, Ending ending) {
  endFollows_ = ending == Ending::Follows;
  std::size_t written = 0;
  const int result = SSL_write_ex(ssl_, data, static_cast<std::size_t>(size), &written);
  endFollows_ = false;
  return result == 1 ? Outcome::Done : outcomeOf(result);
}

void TlsSession::closeNotify() {
  if (established_) {
    // The socket is closed right after, which sends what was held back and the end with it.
    endFollows_ = true;
    SSL_shutdown(ssl_);
    endFollows_ = false;
    ERR_clear_error();
  }
}

} // namespace vantelo
