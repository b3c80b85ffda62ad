#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantelo::test {

/// A server program a test starts on 127.0.0.1: started, waited for until it listens on its
/// port itself, and stopped by the PID it was started with.
class LoopbackDaemon {
public:
  LoopbackDaemon();
  ~LoopbackDaemon();
  LoopbackDaemon(const LoopbackDaemon&) = delete;
  LoopbackDaemon& operator=(const LoopbackDaemon&) = delete;

  /// Starts `program` and waits until it listens on `port`; false (with the program's output on
  /// standard error) when it does not come up.
  bool start(const QString& program, const QStringList& arguments, int port);

  /// The program's arguments for a port, after writing whatever else names it; nullopt when
  /// that failed.
  using ArgumentsForPort = std::function<std::optional<QStringList>(int port)>;
  /// Starts `program` on a free port and waits until it listens; the port, or 0 when it did not
  /// come up.
  int startOnFreePort(const QString& program, const ArgumentsForPort& argumentsFor);
  void stop();

private:
  QProcess Process;
};

/// Runs a set-up command to its end; false when it failed (its output goes to standard error).
bool runTool(const QString& program, const QStringList& arguments,
             const QByteArray& input = QByteArray());

} // namespace vantelo::test
