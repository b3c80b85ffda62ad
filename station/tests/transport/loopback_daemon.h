#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantelo::test {

/// A free TCP port on 127.0.0.1 at the time of asking.
int freeLoopbackPort();

/// A server program a test starts on 127.0.0.1: started, waited for until it accepts
/// connections on its port, and stopped by the PID it was started with.
class LoopbackDaemon {
public:
  LoopbackDaemon();
  ~LoopbackDaemon();
  LoopbackDaemon(const LoopbackDaemon&) = delete;
  LoopbackDaemon& operator=(const LoopbackDaemon&) = delete;

  /// Starts `program` and waits until 127.0.0.1:`port` accepts; false (with the program's
  /// output on standard error) when it does not come up.
  bool start(const QString& program, const QStringList& arguments, int port);
  void stop();

private:
  QProcess Process;
};

/// Runs a set-up command to its end; false when it failed (its output goes to standard error).
bool runTool(const QString& program, const QStringList& arguments,
             const QByteArray& input = QByteArray());

} // namespace vantelo::test
