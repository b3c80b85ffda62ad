/*
 * Puts a modal box on screen and turns the pressed button into a MessageAnswer, or logs the text
 * and answers at once where nothing can be displayed. show() asks headless() first, then passes
 * the box from makeBox() through exec() to answerOf(). Two switch helpers translate the program's
 * enums into Qt's on the way in.
 */
#include "windows/qt_message_box.h"

#include "station/station_log.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace vantelo {

namespace {

struct ButtonSet {
  QMessageBox::StandardButtons offered;
  QMessageBox::StandardButton first;
};

// Ok breaks out to the final return, which also catches a value outside the enumerators.
ButtonSet buttonSet(MessageButtons buttons) {
  switch (buttons) {
  case MessageButtons::OkCancel:
    return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
  case MessageButtons::YesNo:
    return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
  case MessageButtons::Ok:
    break;
  }
  return {QMessageBox::Ok, QMessageBox::Ok};
}

QMessageBox::Icon iconOf(MessageIcon icon) {
  switch (icon) {
  case MessageIcon::Warning:
    return QMessageBox::Warning;
  case MessageIcon::Question:
    return QMessageBox::Question;
  case MessageIcon::Information:
    break;
  }
  return QMessageBox::Information;
}

} // namespace

// Needs a QGuiApplication: before one exists the platform name is empty and this returns false.
bool QtMessageBox::headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::unique_ptr<QMessageBox> QtMessageBox::makeBox(const QString& text, MessageButtons buttons,
                                                   MessageIcon icon, const QString& title,
                                                   QWidget* parent) {
  const ButtonSet set = buttonSet(buttons);
  auto box = std::make_unique<QMessageBox>(iconOf(icon), title, text, set.offered, parent);
  box->setDefaultButton(set.first);
  return box;
}

// Escape on a Yes/No box counts as No, since Qt clicks the button with the reject or no role. With
// no button clicked yet, the default case gives Ok.
MessageAnswer QtMessageBox::answerOf(const QMessageBox& box) {
  switch (box.standardButton(box.clickedButton())) {
  case QMessageBox::Cancel:
    return MessageAnswer::Cancel;
  case QMessageBox::Yes:
    return MessageAnswer::Yes;
  case QMessageBox::No:
    return MessageAnswer::No;
  default:
    return MessageAnswer::Ok;
  }
}

MessageAnswer QtMessageBox::show(const QString& text, MessageButtons buttons, MessageIcon icon,
                                 const QString& title) {
  if (headless()) {
    log_.write(LogLevel::Error, title + QStringLiteral(": ") + text);
    return DefaultAnswer(buttons);
  }
  const std::unique_ptr<QMessageBox> box = makeBox(text, buttons, icon, title, parent_);
  // exec() runs a nested event loop, so timers and signals still fire while the caller waits here.
  box->exec();
  return answerOf(*box);
}

} // namespace vantelo
