/*
 * Asks or tells the user something in a modal box and maps the button that ended it to an answer.
 * On a Qt platform that draws no windows the text goes to stderr and the answer is Ok at once,
 * since nobody could close a box there.
 */
#include "station/platform/qt_message_box.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace vantelo {

bool QtMessageBox::headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

MessageAnswer QtMessageBox::show(const QString& text, MessageButtons buttons,
                                 const QString& title) {
  if (headless()) {
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
    return MessageAnswer::Ok;
  }
  const QMessageBox::StandardButtons offered = buttons == MessageButtons::OkCancel
                                                   ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                   : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(QMessageBox::Information, title, text, offered, parent_);
  box.setDefaultButton(QMessageBox::Ok);
  // Escape counts as Cancel where that button is offered; with Ok alone, it gives Ok.
  return box.exec() == QMessageBox::Cancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

} // namespace vantelo
