#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace vantelo {

/// Tells the service manager how the station stands, over the notification socket systemd names
/// in NOTIFY_SOCKET (the datagram protocol of sd_notify(3)): READY=1 once the station runs,
/// STATUS= when its status changes, STOPPING=1 when it begins to stop, and WATCHDOG=1 as a
/// heartbeat at half the period systemd names in WATCHDOG_USEC. Without NOTIFY_SOCKET nothing is
/// sent. The variables are taken out of the environment, so programs the station starts do not
/// speak for it.
class ServiceNotifier : public QObject {
  Q_OBJECT

public:
  explicit ServiceNotifier(QObject* parent = nullptr);
  ~ServiceNotifier() override;

  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  /// READY=1 with the station's status text; starts the heartbeat when systemd watches.
  void ready(const QString& status);
  /// STATUS=: the one line systemctl status shows for the station.
  void status(const QString& text);
  void stopping();

  /// Sends one notification (lines "KEY=value"); false without a socket or when it failed.
  bool send(const QByteArray& message);

private:
  int socket_ = -1;
  QByteArray address_;
  QTimer* heartbeat_ = nullptr;
  int heartbeatMs_ = 0;
};

} // namespace vantelo
