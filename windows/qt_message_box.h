#pragma once

#include "interfaces/message_box.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace vantelo {

class StationLog;

/// Message boxes as QMessageBox. Where there is no display to show them on (the offscreen
/// platform of an unattended station), the box is written to the station's log as an error and
/// answered with its default button at once: nobody could ever click it.
class QtMessageBox final : public MessageBox {
public:
  explicit QtMessageBox(StationLog& log, QWidget* parent = nullptr) : log_(log), parent_(parent) {}

  MessageAnswer show(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                     MessageIcon icon = MessageIcon::Information,
                     const QString& title = QString::fromLatin1(kDefaultTitle)) override;

  /// The box `show` puts up where there is a display, its first button the default.
  [[nodiscard]] static std::unique_ptr<QMessageBox> makeBox(const QString& text,
                                                            MessageButtons buttons,
                                                            MessageIcon icon, const QString& title,
                                                            QWidget* parent = nullptr);

  /// The answer a box made by makeBox gives once closed.
  [[nodiscard]] static MessageAnswer answerOf(const QMessageBox& box);

  /// True when boxes are written to standard error instead of being shown.
  static bool headless();

private:
  StationLog& log_;
  QWidget* parent_;
};

} // namespace vantelo
