#pragma once

#include <QDialog>

namespace vantelo {

/// The main window's about box: title, "Version <major>.<minor><revision>", the station's icon,
/// a description and a disclaimer. Not modal; `cmdOK` closes it and the window deletes itself.
class frmAbout : public QDialog {
  Q_OBJECT

public:
  explicit frmAbout(QWidget* parent = nullptr);
};

} // namespace vantelo
