#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <tuple>

namespace vantelo {

/// The names of the dated archive: one directory per day, "YYYY-MM-DD", holding the pictures of
/// that day as "HHMMSS.jpg", and "HHMMSS-1.jpg", "HHMMSS-2.jpg" ... for further pictures of the
/// same second; motion pictures as "HHMMSS-motion.jpg", "HHMMSS-motion-1.jpg" ... Retention removes
/// only what matches these names, so both sides read them here.

QString ArchiveDayName(QDate day);
/// The day a directory name stands for; nothing for a name the archive does not write.
std::optional<QDate> ArchiveDayOf(const QString& name);

/// `second` 0 is the first picture of its second, n the n-th further one.
QString ArchivePictureName(QTime time, int second, bool motion = false);

/// Where an archive picture stands within its day (time of day, then its number within the
/// second); nothing for a name the archive does not write.
struct PictureOrder {
  int secondOfDay = 0;
  int number = 0;
  bool motion = false;
  bool operator==(const PictureOrder&) const = default;
  // Spelt out: clang-tidy takes the literal 0 of a defaulted <=> for a null pointer.
  bool operator<(const PictureOrder& other) const {
    return std::tie(secondOfDay, number, motion) <
           std::tie(other.secondOfDay, other.number, other.motion);
  }
};
std::optional<PictureOrder> ArchivePictureOrderOf(const QString& name);

} // namespace vantelo
