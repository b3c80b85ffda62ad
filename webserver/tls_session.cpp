#include "webserver/tls_session.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace vantelo {

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context, int descriptor)
    : context_(std::move(context)), ssl_(SSL_new(context_->context())) {
  if (ssl_ != nullptr) {
    SSL_set_fd(ssl_, descriptor);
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
  return ssl_ != nullptr && SSL_pending(ssl_) > 0;
}

TlsSession::Outcome TlsSession::write(const char* data, qsizetype size) {
  std::size_t written = 0;
  const int result = SSL_write_ex(ssl_, data, static_cast<std::size_t>(size), &written);
  return result == 1 ? Outcome::Done : outcomeOf(result);
}

void TlsSession::closeNotify() {
  if (established_) {
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }
}

} // namespace vantelo
