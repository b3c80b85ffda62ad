#include "loopback_daemon.h"

#include "stop_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace vantelo::test {

namespace {
// A loaded machine running sanitized builds can take many seconds to start a daemon; the wait
// ends as soon as it listens, so a generous bound costs nothing when it is quick.
constexpr int kStartTimeoutMs = 60000;
constexpr int kPollMs = 20;

struct TcpSocketRow {
  QByteArray State; ///< "0A" is LISTEN
  QByteArray Inode;
};

/// The IPv4 TCP sockets whose local port is `port`, on 127.0.0.1 or any address.
QList<TcpSocketRow> socketsOnPort(int port) {
  QList<TcpSocketRow> rows;
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) {
    return rows;
  }
  // "sl local_address rem_address st ... inode", addresses as "hex address:hex port".
  const QByteArray suffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  table.readLine();
  while (!table.atEnd()) {
    const QList<QByteArray> fields = table.readLine().simplified().split(' ');
    if (fields.size() > 9 && fields[1].endsWith(suffix) &&
        (fields[1].startsWith("0100007F") || fields[1].startsWith("00000000"))) {
      rows.append({fields[3], fields[9]});
    }
  }
  return rows;
}

bool holdsSocket(qint64 pid, const QByteArray& inode) {
  const QByteArray socket = "socket:[" + inode + ']';
  const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& descriptor : QDir(descriptors).entryList(QDir::System)) {
    char target[64];
    const QByteArray link = QFile::encodeName(descriptors + QLatin1Char('/') + descriptor);
    const ssize_t length = readlink(link.constData(), target, sizeof target);
    if (length > 0 && QByteArray(target, static_cast<int>(length)) == socket) {
      return true;
    }
  }
  return false;
}

/// Whether process `pid` holds the socket that listens on `port`. Only that says the daemon a
/// fixture started is ready: a connection that succeeds may reach another test's server that
/// took the port first.
bool listensOn(qint64 pid, int port) {
  const QList<TcpSocketRow> rows = socketsOnPort(port);
  return std::any_of(rows.begin(), rows.end(), [pid](const TcpSocketRow& row) {
    return row.State == "0A" && holdsSocket(pid, row.Inode);
  });
}
/// A port on 127.0.0.1 that is free at the time of asking.
int freeLoopbackPort() {
  // Below the range the system hands out for outgoing connections and binds to port 0 (the
  // tests' own clients and the FTP servers' passive data ports take thousands), so nothing but
  // another fixture's pick can take a port between this question and the daemon's bind, or
  // between a server's stop and its restart on the same port.
  constexpr int kFirstPort = 10000;
  int ephemeralStart = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    ephemeralStart = range.readAll().simplified().split(' ').value(0).toInt();
  }
  for (int tried = 0; tried < 100 && ephemeralStart > kFirstPort; ++tried) {
    const int port = QRandomGenerator::global()->bounded(kFirstPort, ephemeralStart);
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
      return port;
    }
  }
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

LoopbackDaemon::LoopbackDaemon() {
  // Complaints are worth seeing when a server does not come up; what it prints is not.
  Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Process.setStandardOutputFile(QProcess::nullDevice());
}

LoopbackDaemon::~LoopbackDaemon() {
  stop();
}

bool LoopbackDaemon::start(const QString& program, const QStringList& arguments, int port) {
  Process.start(program, arguments);
  if (!Process.waitForStarted(kStartTimeoutMs)) {
    std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    return false;
  }
  const QDeadlineTimer deadline(kStartTimeoutMs);
  // Waiting for the end of the process is the pause between looks: a daemon that fails (its
  // port taken, a bad configuration) ends the wait at once.
  while (!listensOn(Process.processId(), port)) {
    if (deadline.hasExpired() || Process.waitForFinished(kPollMs) ||
        Process.state() != QProcess::Running) {
      std::fprintf(stderr, "%s did not listen on port %d\n", qPrintable(program), port);
      stop();
      return false;
    }
  }
  return true;
}

int LoopbackDaemon::startOnFreePort(const QString& program, const ArgumentsForPort& argumentsFor) {
  // A port is free only at the time of asking: when the program could not have it because
  // another process took it meanwhile, another one is asked for.
  constexpr int kPortsTried = 5;
  for (int tried = 0; tried < kPortsTried; ++tried) {
    const int port = freeLoopbackPort();
    const std::optional<QStringList> arguments = argumentsFor(port);
    if (port == 0 || !arguments) {
      return 0;
    }
    if (start(program, *arguments, port)) {
      return port;
    }
    if (socketsOnPort(port).isEmpty()) {
      return 0; // it failed on its own
    }
  }
  return 0;
}

void LoopbackDaemon::stop() {
  StopProcess(Process);
}

bool runTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, arguments);
  if (!tool.waitForStarted(kStartTimeoutMs)) {
    std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    return false;
  }
  tool.write(input);
  tool.closeWriteChannel();
  tool.waitForFinished(kStartTimeoutMs * 3);
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), tool.readAll().constData());
    return false;
  }
  return true;
}

} // namespace vantelo::test
