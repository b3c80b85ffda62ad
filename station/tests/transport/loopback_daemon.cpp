#include "loopback_daemon.h"

#include "stop_process.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

namespace vantelo::test {

namespace {
constexpr int kStartTimeoutMs = 10000;
}

int freeLoopbackPort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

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
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartTimeoutMs && Process.state() == QProcess::Running) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (probe.waitForConnected(200)) {
      return true;
    }
    QThread::msleep(20);
  }
  std::fprintf(stderr, "%s did not listen on port %d\n", qPrintable(program), port);
  stop();
  return false;
}

void LoopbackDaemon::stop() {
  StopProcess(Process, kStartTimeoutMs);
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
