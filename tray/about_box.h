#pragma once

#include <QString>

#include <vector>

class QDialog;

namespace vantelo {

/// What one about box shows, beside the station's icon, from the top down.
struct AboutBoxTexts {
  enum class Emphasis { None, Bold, Heading };
  struct Line {
    const char* name; ///< object name of the label
    QString text;
    Emphasis emphasis = Emphasis::None;
  };

  const char* windowName;
  QString windowTitle;
  const char* iconName;
  std::vector<Line> lines;
  const char* okName;
  QString okToolTip{}; ///< empty: none
  bool wrapLines = false;
  int minimumWidth = 0; ///< 0: what the layout needs
};

/// Fills an empty dialog as an about box: the icon to the left of the lines, the OK button below
/// them, which closes the box; the box is not modal and deletes itself when closed.
void BuildAboutBox(QDialog& box, const AboutBoxTexts& texts);

} // namespace vantelo
