#pragma once

#include "interfaces/ftp_control.h"
#include "loopback_daemon.h"
#include "test_login_user.h"

#include <QTemporaryDir>

namespace vantelo::test {

/// OpenSSH's sshd on 127.0.0.1 (`sshd -D -f`) with a host key and a configuration of its own:
/// password and key logons for the test's local user, SFTP by the internal server. It writes a
/// known_hosts file that knows its host key, and a user key pair whose public half it accepts.
/// Needs root; `start` is false elsewhere.
class SshdTestServer {
public:
  SshdTestServer() = default;
  SshdTestServer(const SshdTestServer&) = delete;
  SshdTestServer& operator=(const SshdTestServer&) = delete;

  static bool available();
  bool start();
  void stop() { Daemon.stop(); }

  /// How a control logs on to this server: SFTP, host and port, the user and its password, the
  /// known_hosts file that holds this server's key.
  FtpServer account() const;
  /// "127.0.0.1:port", as RemoteHost carries it.
  QString remoteHost() const;
  QString knownHostsFile() const { return Scratch.filePath(QStringLiteral("known_hosts")); }
  /// A known_hosts file that holds another key for this server, as after a change of keys.
  QString changedKnownHostsFile() const { return Scratch.filePath(QStringLiteral("changed")); }
  /// A private key (without a passphrase) that the server accepts for the user.
  QString userKeyFile() const { return Scratch.filePath(QStringLiteral("user_key")); }
  QString filePath(const QString& name) const { return User.homeFile(name); }
  QString rootPath() const { return User.home(); }

private:
  bool makeKey(const QString& name) const;
  bool writeKnownHosts(const QString& path, const QString& publicKeyFile) const;

  TestLoginUser User;
  QTemporaryDir Scratch;
  LoopbackDaemon Daemon;
  int Port = 0;
};

} // namespace vantelo::test
