#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace vantelo {

/// A day's time-lapse film stands beside the day's directory in the archive: "YYYY-MM-DD.mp4".
/// Retention reads the same names, so that a film counts for the archive's limits and goes with
/// its day.
QString TimelapseFilmName(QDate day);
/// The day a film's name stands for; nothing for any other name (the hidden temporary name of a
/// film being written included).
std::optional<QDate> TimelapseFilmDayOf(const QString& name);

} // namespace vantelo
