#include "windows/qt_message_box.h"

#include "station/station_log.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace vantelo {

bool QtMessageBox::headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

MessageAnswer QtMessageBox::show(const QString& text, MessageButtons buttons,
                                 const QString& title) {
  if (headless()) {
    log_.write(LogLevel::Error, title + QStringLiteral(": ") + text);
    return MessageAnswer::Ok;
  }
  const QMessageBox::StandardButtons offered = buttons == MessageButtons::OkCancel
                                                   ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                   : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(QMessageBox::Information, title, text, offered, parent_);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Cancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

} // namespace vantelo
