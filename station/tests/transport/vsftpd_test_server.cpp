/*
 * Runs a real vsftpd on loopback for the transport tests. `start` writes a configuration from the
 * test user, the certificates and a scratch directory, and lets the daemon helper try it on a
 * port. `account` builds a client's logon from the mode and port that `start` stored, so it is of
 * use once `start` has returned true.
 */
#include "vsftpd_test_server.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace vantelo::test {

namespace {
const QString kVsftpd = QStringLiteral("/usr/sbin/vsftpd");
}

bool VsftpdTestServer::available() {
  return geteuid() == 0 && QFile::exists(kVsftpd);
}

bool VsftpdTestServer::start(Tls tls) {
  if (!available() || !User.created() || !Certificates.made()) {
    return false;
  }
  Mode = tls;
  // vsftpd wants an empty directory owned by root that no one can write, for its own chroot.
  const QString empty = Scratch.filePath(QStringLiteral("empty"));
  QDir().mkpath(empty);
  // Set after mkpath, since a new directory normally carries its owner's write bit; this leaves
  // mode 0505.
  QFile::setPermissions(empty,
                        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  const QString config = Scratch.filePath(QStringLiteral("vsftpd.conf"));
  // Gets the port to try. Truncate replaces the whole file, so a second call leaves nothing of the
  // first port behind.
  const auto configureFor = [&](int port) -> std::optional<QStringList> {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return std::nullopt;
    }
    // The port is filled in first, then the four strings replace %2 to %5 in one pass, so a
    // percent sign in a path is not expanded again.
    const QString text =
        QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                       "listen_port=%1\nbackground=NO\nanonymous_enable=NO\n"
                       "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                       "pam_service_name=vsftpd\nsecure_chroot_dir=%2\n"
                       "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                       "pasv_enable=YES\npasv_address=127.0.0.1\nuserlist_enable=NO\n"
                       "xferlog_enable=NO\nsyslog_enable=NO\nssl_enable=YES\n"
                       "rsa_cert_file=%3\nrsa_private_key_file=%4\n"
                       "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                       "require_ssl_reuse=NO\nimplicit_ssl=%5\n")
            .arg(port)
            .arg(empty, Certificates.serverCertificate(), Certificates.serverKey(),
                 tls == Tls::Implicit ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (file.write(text.toUtf8()) < 0) {
      return std::nullopt;
    }
    // Leaving the lambda closes the file and flushes its text, so the configuration is complete
    // before its path is used.
    return QStringList{config};
  };
  Port = Daemon.startOnFreePort(kVsftpd, configureFor);
  return Port != 0;
}

FtpServer VsftpdTestServer::account() const {
  FtpServer server;
  server.protocol = Mode == Tls::Implicit ? FtpProtocol::FtpsImplicit : FtpProtocol::Ftps;
  server.remoteHost = QStringLiteral("127.0.0.1:%1").arg(Port);
  server.user = User.name();
  server.password = User.password();
  server.caFile = Certificates.caFile();
  server.verify = true;
  return server;
}

} // namespace vantelo::test
