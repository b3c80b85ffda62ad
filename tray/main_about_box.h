#pragma once

#include <QDialog>

namespace vantelo {

/// The main window's about box: title, "Version <major>.<minor><revision>", the station's icon,
/// a description and a disclaimer. Not modal; `cmdOK` closes it and the window deletes itself.
/// The main window keeps it in a QPointer, so a second About brings up the same window.
class MainAboutBox : public QDialog {
  Q_OBJECT

public:
  explicit MainAboutBox(QWidget* parent = nullptr);
};

} // namespace vantelo
