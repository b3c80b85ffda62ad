#pragma once

#include "tray/tray_icon_backend.h"

#include <QSystemTrayIcon>

namespace vantelo {

/// The notification-area icon on QSystemTrayIcon. Without a notification area (no tray host on
/// the display, or no display) every command fails, as the tray window expects.
class QtTrayIconBackend final : public TrayIconBackend {
public:
  QtTrayIconBackend();

  void setMouseHandler(MouseHandler handler) override;
  bool notify(NotifyCommand command, const NotifyIconData& record) override;
  bool available() const override;

  const QSystemTrayIcon& icon() const { return icon_; }

private:
  void onActivated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon icon_;
  MouseHandler handler_;
};

} // namespace vantelo
