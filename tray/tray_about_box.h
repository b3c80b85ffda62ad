#pragma once

#include <QDialog>

namespace vantelo {

/// The tray's about box: product, maker and "Version <major>.<minor as two digits>". Not modal;
/// `OKButton` closes it and the window deletes itself.
class TrayAboutBox : public QDialog {
  Q_OBJECT

public:
  explicit TrayAboutBox(QWidget* parent = nullptr);
};

} // namespace vantelo
