#include "options/value_panel.h"

#include <QLabel>

namespace vantelo {

namespace {

/// The panel's property that holds what its number is the value of.
constexpr const char* kValueOf = "valueOf";

} // namespace

void NameValuePanel(QLabel& panel, const QString& valueOf) {
  panel.setProperty(kValueOf, valueOf);
}

void ShowPanelValue(QLabel& panel, const QString& value) {
  panel.setText(value);
  panel.setAccessibleName(panel.property(kValueOf).toString() + QStringLiteral(": ") + value);
}

} // namespace vantelo
