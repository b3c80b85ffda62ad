/*
 * Puts together what sshd needs to run from a temporary directory: keys, an authorized_keys file,
 * two known_hosts files and a configuration. start() makes the keys once, then gives
 * LoopbackDaemon a callback that writes the files naming the port, since the port is known only
 * there. account() and remoteHost() use the port start() settled on, so they describe a running
 * server only after it returned true.
 */
#include "sshd_test_server.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace vantelo::test {

namespace {
const QString kSshd = QStringLiteral("/usr/sbin/sshd");

// Empty for an unreadable file as well as for an empty one. Trimming drops the newline at the end
// of a public key file, so callers add their own.
QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

bool SshdTestServer::available() {
  return geteuid() == 0 && QFile::exists(kSshd);
}

// ssh-keygen writes the private key under `name` and the public one beside it as `name`.pub.
bool SshdTestServer::makeKey(const QString& name) const {
  return runTool(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), QString(), QStringLiteral("-f"), Scratch.filePath(name)});
}

bool SshdTestServer::writeKnownHosts(const QString& path, const QString& publicKeyFile) const {
  // "type key comment": the comment is left out.
  const QList<QByteArray> key = contentsOf(publicKeyFile).split(' ');
  return key.size() >= 2 && writeFile(path, "[127.0.0.1]:" + QByteArray::number(Port) + ' ' +
                                                key[0] + ' ' + key[1] + '\n');
}

bool SshdTestServer::start() {
  if (!available() || !User.created()) {
    return false;
  }
  // sshd insists on its privilege-separation directory even when it runs from a private config.
  QDir().mkpath(QStringLiteral("/run/sshd"));
  const QString authorized = Scratch.filePath(QStringLiteral("authorized_keys"));
  // sshd reads the authorized keys as the user.
  QFile::setPermissions(Scratch.path(), QFile::permissions(Scratch.path()) | QFile::ExeOther);
  // other_host_key is never given to sshd; it only fills the changed known_hosts file. The user
  // key has to exist before its public half is copied into authorized_keys.
  if (!makeKey(QStringLiteral("host_key")) || !makeKey(QStringLiteral("other_host_key")) ||
      !makeKey(QStringLiteral("user_key")) ||
      !writeFile(authorized, contentsOf(userKeyFile() + QStringLiteral(".pub")) + '\n') ||
      !QFile::setPermissions(authorized, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther)) {
    return false;
  }
  const QString config = Scratch.filePath(QStringLiteral("sshd_config"));
  // The known_hosts files name the port.
  const auto configureFor = [&](int port) -> std::optional<QStringList> {
    // writeKnownHosts() reads Port, so it is set before the files are written.
    Port = port;
    // The first arg() fills %1, the second fills %2 to %4 in one pass. StrictModes is off because
    // the authorized keys lie outside the user's home, under directories sshd might otherwise
    // refuse.
    const QString text =
        QStringLiteral("ListenAddress 127.0.0.1\nPort %1\nHostKey %2\n"
                       "PidFile none\nUsePAM no\nPasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                       "AuthorizedKeysFile %3\nStrictModes no\nAllowUsers %4\n"
                       "LogLevel QUIET\nSubsystem sftp internal-sftp\n")
            .arg(port)
            .arg(Scratch.filePath(QStringLiteral("host_key")), authorized, User.name());
    if (!writeKnownHosts(knownHostsFile(), Scratch.filePath(QStringLiteral("host_key.pub"))) ||
        !writeKnownHosts(changedKnownHostsFile(),
                         Scratch.filePath(QStringLiteral("other_host_key.pub"))) ||
        !writeFile(config, text.toUtf8())) {
      return std::nullopt;
    }
    // -D keeps sshd in the foreground, so the PID that was started stays the server's own and can
    // be used to stop it.
    return QStringList{QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config};
  };
  // Replaces the last port tried by the result, so Port is 0 after a failure.
  Port = Daemon.startOnFreePort(kSshd, configureFor);
  return Port != 0;
}

QString SshdTestServer::remoteHost() const {
  return QStringLiteral("127.0.0.1:%1").arg(Port);
}

FtpServer SshdTestServer::account() const {
  FtpServer server;
  server.protocol = FtpProtocol::Sftp;
  server.remoteHost = remoteHost();
  server.user = User.name();
  server.password = User.password();
  server.knownHosts = knownHostsFile();
  server.verify = true;
  return server;
}

} // namespace vantelo::test
