/*
 * Converts between a day and its film's file name by adding or removing a case-sensitive suffix
 * around the archive's day name.
 */
#include "picture/timelapse_film_name.h"

#include "picture/archive_layout.h"

namespace vantelo {

namespace {

const QString kFilmSuffix = QStringLiteral(".mp4");

} // namespace

QString TimelapseFilmName(QDate day) {
  return ArchiveDayName(day) + kFilmSuffix;
}

std::optional<QDate> TimelapseFilmDayOf(const QString& name) {
  if (!name.endsWith(kFilmSuffix)) {
    return std::nullopt;
  }
  return ArchiveDayOf(name.chopped(kFilmSuffix.size()));
}

} // namespace vantelo
