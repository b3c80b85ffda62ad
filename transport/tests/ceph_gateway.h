#pragma once

#include "loopback_daemon.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantelo::test {

/// A Ceph RADOS Gateway on 127.0.0.1 over a single-node cluster of its own: one monitor, one OSD
/// keeping its objects in memory, the gateway, and one S3 user. Everything (configuration, data,
/// logs, sockets) is in a temporary directory, on ports picked free, so runs go side by side;
/// the daemons are stopped by their PIDs, the gateway first, then the OSD, then the monitor
/// (other orders make the daemons wait for each other for seconds).
class CephGateway {
public:
  CephGateway() = default;
  ~CephGateway();
  CephGateway(const CephGateway&) = delete;
  CephGateway& operator=(const CephGateway&) = delete;

  /// True when Ceph's monitor, OSD, gateway and tools are installed.
  static bool available();
  /// Brings the cluster and the gateway up and creates the user; false (with what failed on
  /// standard error) when it did not come up.
  bool start();
  void stop();

  /// The gateway alone goes away, and comes back on the same port.
  void stopGateway();
  bool restartGateway();
  /// The gateway stops in its tracks (SIGSTOP): connections are taken, nothing is answered.
  void pauseGateway();
  void resumeGateway();

  /// "http://127.0.0.1:PORT".
  QString endpoint() const;
  QString accessKey() const { return QStringLiteral("VANTELOTESTACCESS"); }
  QString secretKey() const { return QStringLiteral("vantelo-test-secret/+key"); }
  /// Adds a second S3 user, to own buckets the first one has no right to.
  bool addUser(const QString& id, const QString& accessKey, const QString& secretKey);

private:
  QString path(const QString& name) const { return Scratch.filePath(name); }
  bool writeConfiguration(int monitorPort);
  bool startGatewayOn(int port);

  QTemporaryDir Scratch;
  // Declared in the order they start; stopped in the reverse one.
  LoopbackDaemon Monitor;
  QProcess Osd;
  LoopbackDaemon Gateway;
  int GatewayPort = 0;
  qint64 PausedPid = 0; ///< the gateway's PID while it is stopped in its tracks
};

} // namespace vantelo::test
