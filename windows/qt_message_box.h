#pragma once

#include "interfaces/message_box.h"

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
                     const QString& title = QString::fromLatin1(kDefaultTitle)) override;

  /// True when boxes are written to standard error instead of being shown.
  static bool headless();

private:
  StationLog& log_;
  QWidget* parent_;
};

} // namespace vantelo
