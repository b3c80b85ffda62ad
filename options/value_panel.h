#pragma once

#include <QString>

class QLabel;

namespace vantelo {

/// Names what the number a value panel shows is the value of.
void NameValuePanel(QLabel& panel, const QString& valueOf);

/// Shows the panel's number, and says it to a screen reader after what it is the value of: a
/// label's own name would be the number alone, or hide it.
void ShowPanelValue(QLabel& panel, const QString& value);

} // namespace vantelo
