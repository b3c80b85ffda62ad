#pragma once

#include <QDateTime>
#include <QString>

namespace vantelo {

/// The caption as it goes on the picture: `pattern` with its strftime fields (%Y, %m, %d, %H, %M,
/// %S, %a, %B, %%, ...) filled in from `takenAt`, in the station's local time and locale. Text
/// outside the fields is kept as it stands.
QString ExpandCaption(const QString& pattern, const QDateTime& takenAt);

} // namespace vantelo
