#pragma once

#include <QDialog>

namespace vantelo {

/// The main window's about box: title, "Version <major>.<minor><revision>", the station's icon,
/// a description and a disclaimer. Not modal; `cmdOK` closes it and the window deletes itself.
/// The main window keeps it in a QPointer, so a second About brings up the same window.
class frmAbout : public QDialog {
  Q_OBJECT

public:
  explicit frmAbout(QWidget* parent = nullptr);
};

} // namespace vantelo
