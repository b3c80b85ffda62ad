#include "webserver/tls_context.h"

#include <QFile>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509err.h>

namespace vantelo {

namespace {

/// The intermediate TLS 1.2 suites of the common server recommendations; TLS 1.3 keeps
/// OpenSSL's own list, which is those recommendations' too.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";
constexpr const char* kGroups = "X25519:prime256v1:secp384r1";
/// Sessions kept for resumption; each is a few hundred bytes.
constexpr long kSessionCacheSize = 4096;
constexpr long kSessionLifetimeSeconds = 24L * 60 * 60;
constexpr unsigned char kSessionContext[] = "vantelo-web";

QString fingerprintOf(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
    return {};
  }
  QStringList bytes;
  for (unsigned int i = 0; i < length; ++i) {
    bytes << QStringLiteral("%1").arg(digest[i], 2, 16, QLatin1Char('0')).toUpper();
  }
  return bytes.join(QLatin1Char(':'));
}

} // namespace

QString takeTlsErrors() {
  QStringList texts;
  while (const unsigned long error = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    texts << QString::fromLatin1(text);
  }
  return texts.join(QStringLiteral("; "));
}

TlsContext::~TlsContext() {
  SSL_CTX_free(context_);
}

TlsContext::Loaded TlsContext::load(const QString& certificateFile, const QString& keyFile) {
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()),
                                                            &SSL_CTX_free);
  if (!context) {
    return {nullptr, QStringLiteral("TLS cannot start: %1").arg(takeTlsErrors())};
  }
  SSL_CTX* ctx = context.get();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  // Renegotiation is refused: a client could make the server redo the dearest step at will. No
  // session tickets: sessions resume from the server's own cache (TLS 1.3 then issues tickets
  // that only name a cached session), so no long-lived ticket key weakens forward secrecy.
  // The server's order of the TLS 1.2 suites decides, strongest first: scanners rate a server
  // that lets the client choose as one without an order, though every suite here is strong.
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_NO_TICKET |
                               SSL_OP_CIPHER_SERVER_PREFERENCE);
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  // Reads take what has arrived, not a record's five-byte header and then its body: a client's
  // Finished comes with its request, and both are then one read instead of six.
  SSL_CTX_set_read_ahead(ctx, 1);
  if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1 ||
      SSL_CTX_set1_groups_list(ctx, kGroups) != 1) {
    return {nullptr, QStringLiteral("TLS cannot start: %1").arg(takeTlsErrors())};
  }
  SSL_CTX_set_dh_auto(ctx, 1);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
  SSL_CTX_sess_set_cache_size(ctx, kSessionCacheSize);
  SSL_CTX_set_timeout(ctx, kSessionLifetimeSeconds);
  SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
  // One TLS 1.3 ticket per connection, not OpenSSL's two: a client resumes with one, and each
  // ticket is a session put into the cache.
  SSL_CTX_set_num_tickets(ctx, 1);

  const QByteArray certificatePath = QFile::encodeName(certificateFile);
  const QByteArray keyPath = QFile::encodeName(keyFile);
  if (SSL_CTX_use_certificate_chain_file(ctx, certificatePath.constData()) != 1) {
    return {nullptr, QStringLiteral("The web server's certificate %1 does not load: %2")
                         .arg(certificateFile, takeTlsErrors())};
  }
  // OpenSSL checks the key against the certificate as it loads it.
  const bool keyLoaded =
      SSL_CTX_use_PrivateKey_file(ctx, keyPath.constData(), SSL_FILETYPE_PEM) == 1;
  const bool mismatch =
      !keyLoaded && ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
  if (!keyLoaded && !mismatch) {
    return {
        nullptr,
        QStringLiteral("The web server's key %1 does not load: %2").arg(keyFile, takeTlsErrors())};
  }
  if (mismatch || SSL_CTX_check_private_key(ctx) != 1) {
    ERR_clear_error();
    return {nullptr, QStringLiteral("The web server's key %1 does not match its certificate %2.")
                         .arg(keyFile, certificateFile)};
  }
  const QString fingerprint = fingerprintOf(SSL_CTX_get0_certificate(ctx));
  return {std::shared_ptr<const TlsContext>(new TlsContext(context.release(), fingerprint)), {}};
}

} // namespace vantelo
