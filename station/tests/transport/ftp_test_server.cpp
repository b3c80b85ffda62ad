#include "ftp_test_server.h"

#include <QFile>

#include <sys/prctl.h>

#include <csignal>

#include <algorithm>

#ifndef VANTELO_FTP_SERVER_SCRIPT
#error "VANTELO_FTP_SERVER_SCRIPT must name ftp_server.py"
#endif

namespace vantelo::test {

namespace {
// Debian's Python packages are seen by the system interpreter only.
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 10000;
} // namespace

FtpTestServer::FtpTestServer() {
  Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

FtpTestServer::~FtpTestServer() {
  stop();
}

bool FtpTestServer::start(int port, int stallAfter) {
  QStringList arguments{QStringLiteral(VANTELO_FTP_SERVER_SCRIPT),
                        QStringLiteral("--root"),
                        Root.path(),
                        QStringLiteral("--port"),
                        QString::number(port),
                        QStringLiteral("--user"),
                        QString::fromLatin1(kUser),
                        QStringLiteral("--password"),
                        QString::fromLatin1(kPassword),
                        QStringLiteral("--log"),
                        Scratch.filePath(QStringLiteral("commands.log")),
                        QStringLiteral("--stall-after"),
                        QString::number(stallAfter)};
  Process.start(QString::fromLatin1(kPython), arguments);
  if (!Process.waitForStarted(kStartTimeoutMs)) {
    return false;
  }
  while (!Process.canReadLine()) {
    if (!Process.waitForReadyRead(kStartTimeoutMs)) {
      stop();
      return false;
    }
  }
  Port = Process.readLine().trimmed().toInt();
  return Port > 0;
}

void FtpTestServer::stop() {
  if (Process.state() == QProcess::NotRunning) {
    return;
  }
  Process.terminate();
  if (!Process.waitForFinished(kStartTimeoutMs)) {
    Process.kill();
    Process.waitForFinished(kStartTimeoutMs);
  }
}

QString FtpTestServer::remoteHost() const {
  return QStringLiteral("127.0.0.1:%1").arg(Port);
}

QStringList FtpTestServer::commands() const {
  QFile log(Scratch.filePath(QStringLiteral("commands.log")));
  if (!log.open(QIODevice::ReadOnly)) {
    return {};
  }
  return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int FtpTestServer::count(const QString& verb) const {
  const QStringList received = commands();
  return static_cast<int>(
      std::count_if(received.begin(), received.end(), [&verb](const QString& c) {
        return c.section(QLatin1Char(' '), 0, 0).compare(verb, Qt::CaseInsensitive) == 0;
      }));
}

} // namespace vantelo::test
