/*
 * Runs a Python FTP server as a child process and reads back what clients sent to it. start()
 * turns the chosen behaviour into script arguments and hands them to the daemon helper, which
 * waits until the process listens. The script writes the commands it receives to a log in the
 * scratch directory, and commands() and count() read that file, so the two processes share no
 * other state. The greeting and the mute flag are read only while the arguments are built, so they
 * must be set before start().
 */
#include "ftp_test_server.h"

#include "interfaces/ftp_control.h"

#include <QFile>

#include <algorithm>

#ifndef VANTELO_FTP_SERVER_SCRIPT
#error "VANTELO_FTP_SERVER_SCRIPT must name ftp_server.py"
#endif

namespace vantelo::test {

namespace {
// Debian's Python packages are seen by the system interpreter only.
constexpr const char* kPython = "/usr/bin/python3";
} // namespace

FtpTestServer::FtpTestServer() = default;

FtpTestServer::~FtpTestServer() {
  stop();
}

bool FtpTestServer::start(int port, int stallAfter, Renames renames) {
  // Both tables are indexed by the enum's value, so their order must follow the declarations:
  // NotOverFiles is 1 and gives "not-over-files".
  static const char* const kRenames[] = {"allowed", "not-over-files", "refused"};
  static const char* const kGreetings[] = {"normal", "silent", "garbage"};
  // A function of the port, because a free port is picked later and another may be tried after a
  // failed start.
  const auto argumentsFor = [&](int listenPort) {
    QStringList arguments{QStringLiteral(VANTELO_FTP_SERVER_SCRIPT),
                          QStringLiteral("--root"),
                          Root.path(),
                          QStringLiteral("--port"),
                          QString::number(listenPort),
                          QStringLiteral("--user"),
                          QString::fromLatin1(kUser),
                          QStringLiteral("--password"),
                          QString::fromLatin1(kPassword),
                          QStringLiteral("--log"),
                          Scratch.filePath(QStringLiteral("commands.log")),
                          QStringLiteral("--stall-after"),
                          QString::number(stallAfter),
                          QStringLiteral("--renames"),
                          QString::fromLatin1(kRenames[static_cast<int>(renames)]),
                          QStringLiteral("--greeting"),
                          QString::fromLatin1(kGreetings[static_cast<int>(Greets)])};
    if (MuteAfterUpload) {
      arguments << QStringLiteral("--mute-after-upload");
    }
    return arguments;
  };
  const QString python = QString::fromLatin1(kPython);
  if (port != 0) {
    // A port the caller names gets one attempt and no substitute, as a restart at the same address
    // needs.
    Port = port;
    return Daemon.start(python, argumentsFor(port), port);
  }
  Port = Daemon.startOnFreePort(
      python, [&](int listenPort) { return std::optional<QStringList>(argumentsFor(listenPort)); });
  // startOnFreePort() answers 0 when no start succeeded.
  return Port != 0;
}

// Port keeps its value, so start(port()) can bring the server back where clients expect it.
void FtpTestServer::stop() {
  Daemon.stop();
}

QString FtpTestServer::remoteHost() const {
  return QStringLiteral("127.0.0.1:%1").arg(Port);
}

FtpServer FtpTestServer::account() const {
  FtpServer server;
  server.protocol = FtpProtocol::Ftp;
  server.remoteHost = remoteHost();
  server.user = QString::fromLatin1(kUser);
  server.password = QString::fromLatin1(kPassword);
  return server;
}

QStringList FtpTestServer::commands() const {
  QFile log(Scratch.filePath(QStringLiteral("commands.log")));
  // Without a log file the list is empty, the same as when nothing was received.
  if (!log.open(QIODevice::ReadOnly)) {
    return {};
  }
  return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int FtpTestServer::count(const QString& verb) const {
  const QStringList received = commands();
  return static_cast<int>(
      std::count_if(received.begin(), received.end(), [&verb](const QString& c) {
        // Compares the whole first word in any case: "STOR" counts "stor a.jpg" but not "STORE
        // a.jpg".
        return c.section(QLatin1Char(' '), 0, 0).compare(verb, Qt::CaseInsensitive) == 0;
      }));
}

} // namespace vantelo::test
