#pragma once

#include <QProcess>

namespace vantelo::test {

/// Stops a process a test started, by its PID: asked to end first, killed when it does not end
/// within timeoutMs, and waited for either way. Nothing when it is not running.
inline void StopProcess(QProcess& process, int timeoutMs = 15000) {
  if (process.state() == QProcess::NotRunning) {
    return;
  }
  process.terminate();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(timeoutMs);
  }
}

} // namespace vantelo::test
