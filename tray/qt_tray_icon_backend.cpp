#include "tray/qt_tray_icon_backend.h"

#include <QCursor>

namespace vantelo {

QtTrayIconBackend::QtTrayIconBackend() {
  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
}

void QtTrayIconBackend::setMouseHandler(MouseHandler handler) {
  handler_ = std::move(handler);
}

bool QtTrayIconBackend::available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayIconBackend::notify(NotifyCommand command, const NotifyIconData& record) {
  if (!available()) {
    return false;
  }
  switch (command) {
  case NotifyCommand::Add:
    icon_.setIcon(record.hIcon);
    icon_.setToolTip(record.szTip);
    icon_.show();
    return icon_.isVisible();
  case NotifyCommand::Modify:
    if (!icon_.isVisible()) {
      return false;
    }
    icon_.setIcon(record.hIcon);
    icon_.setToolTip(record.szTip);
    return true;
  case NotifyCommand::Delete:
    if (!icon_.isVisible()) {
      return false;
    }
    icon_.hide();
    return true;
  }
  return false;
}

// The icon's events reach the tray window as the mouse messages it was written for.
void QtTrayIconBackend::onActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!handler_) {
    return;
  }
  switch (reason) {
  case QSystemTrayIcon::DoubleClick:
    handler_(kMouseLeftDoubleClick, QCursor::pos());
    break;
  case QSystemTrayIcon::Context:
    handler_(kMouseRightButtonUp, QCursor::pos());
    break;
  default:
    break;
  }
}

} // namespace vantelo
