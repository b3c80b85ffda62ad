#pragma once

#include "interfaces/ftp_control.h"
#include "loopback_daemon.h"
#include "test_certificates.h"
#include "test_login_user.h"

#include <QTemporaryDir>

namespace vantelo::test {

/// vsftpd on 127.0.0.1 with a configuration of its own: TLS required for logins and data
/// (explicit AUTH TLS, or implicit TLS from the first byte), a certificate signed by the test's
/// CA, and the test's local user, whose home is the login directory. Needs root; `start` is
/// false elsewhere.
class VsftpdTestServer {
public:
  enum class Tls { Explicit, Implicit };

  VsftpdTestServer() = default;
  VsftpdTestServer(const VsftpdTestServer&) = delete;
  VsftpdTestServer& operator=(const VsftpdTestServer&) = delete;

  /// True when this machine can run it (root, vsftpd and openssl installed).
  static bool available();
  bool start(Tls tls = Tls::Explicit);
  void stop() { Daemon.stop(); }

  /// How a control logs on to this server: host and port, the user, FTPS of the started kind, this
  /// server's CA.
  FtpServer account() const;
  const TestCertificates& certificates() const { return Certificates; }
  QString filePath(const QString& name) const { return User.homeFile(name); }
  QString rootPath() const { return User.home(); }

private:
  TestLoginUser User;
  TestCertificates Certificates;
  QTemporaryDir Scratch;
  LoopbackDaemon Daemon;
  Tls Mode = Tls::Explicit;
  int Port = 0;
};

} // namespace vantelo::test
