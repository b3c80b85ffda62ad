#pragma once

#include <QString>

#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace vantelo {

/// The web server's TLS side: a certificate and its key loaded from PEM files into one OpenSSL
/// context with what the common server recommendations call intermediate (TLS 1.2 and 1.3
/// only, forward-secret AEAD ciphers, no renegotiation or compression) and a bounded session
/// cache for resumption. Every connection of the listener shares it.
class TlsContext {
public:
  struct Loaded {
    std::shared_ptr<const TlsContext> context;
    /// Why it did not load: which file, and what OpenSSL found wrong; empty when loaded.
    QString error;
  };
  /// @param certificateFile the certificate, followed by any intermediates, in PEM.
  /// @param keyFile its private key in PEM (unencrypted).
  [[nodiscard]] static Loaded load(const QString& certificateFile, const QString& keyFile);

  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* context() const { return context_; }
  /// SHA-256 of the certificate, as browsers show it: "AB:CD:...".
  const QString& fingerprint() const { return fingerprint_; }

private:
  TlsContext(SSL_CTX* context, QString fingerprint)
      : context_(context), fingerprint_(std::move(fingerprint)) {}

  SSL_CTX* context_;
  QString fingerprint_;
};

/// OpenSSL's queued errors as one text, the queue emptied.
QString takeTlsErrors();

} // namespace vantelo
