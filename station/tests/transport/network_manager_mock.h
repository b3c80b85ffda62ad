#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace vantelo::test {

/// A private message bus with python3-dbusmock's NetworkManager template on it, for one test.
/// Both processes are stopped by the PIDs this object started.
class NetworkManagerMock {
public:
  NetworkManagerMock();
  ~NetworkManagerMock();
  NetworkManagerMock(const NetworkManagerMock&) = delete;
  NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;

  /// Starts the bus, and NetworkManager on it when `withNetworkManager`; false when either did
  /// not come up.
  bool start(bool withNetworkManager = true);

  /// A connection to the private bus, for the control under test.
  QDBusConnection bus() const { return QDBusConnection(BusName); }

  /// Adds a connection profile and returns its object path.
  QString addProfile(const QString& id, const QString& type,
                     const QMap<QString, QVariantMap>& extraGroups = {});
  /// The profile's settings group `group` as NetworkManager now holds it.
  QVariantMap profileGroup(const QString& profilePath, const QString& group);
  /// Adds a network device, so that deactivating a connection removes it as NetworkManager does.
  void addDevice(const QString& name);
  /// Sets the State of an active connection and announces it.
  void setActiveState(const QString& activePath, uint state);
  /// The active connections NetworkManager lists.
  QStringList activeConnections();
  /// Activates `profilePath` as if another program had.
  QString activateElsewhere(const QString& profilePath);
  /// Makes every activation fail with a NetworkManager error.
  void failActivations();

private:
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments);

  QTemporaryDir Scratch;
  QProcess Daemon;
  QProcess Mock;
  QString BusName;
};

} // namespace vantelo::test
