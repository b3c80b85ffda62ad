/*
 * Turns dates and times into archive names and back. Both parsers check the shape with a pattern
 * first, then let Qt reject values no calendar or clock has.
 */
#include "picture/archive_layout.h"

#include <QRegularExpression>

namespace vantelo {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HHmmss");

} // namespace

QString ArchiveDayName(QDate day) {
  return day.toString(kDayFormat);
}

std::optional<QDate> ArchiveDayOf(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (!pattern.match(name).hasMatch()) {
    return std::nullopt;
  }
  // "2026-02-30" matches the pattern but converts to an invalid QDate, so it yields nothing.
  const QDate day = QDate::fromString(name, kDayFormat);
  return day.isValid() ? std::optional(day) : std::nullopt;
}

QString ArchivePictureName(QTime time, int second, bool motion) {
  const QString stem =
      time.toString(kTimeFormat) + (motion ? QStringLiteral("-motion") : QString());
  // 07:05:09 with 0 gives "070509.jpg"; a motion picture with 2 gives "070509-motion-2.jpg".
  return second == 0 ? stem + QStringLiteral(".jpg") : stem + QStringLiteral("-%1.jpg").arg(second);
}

std::optional<PictureOrder> ArchivePictureOrderOf(const QString& name) {
  // The number must start with 1 to 9, so "070509-0.jpg" is refused as never written; six digits
  // at most keep toInt() in range.
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{6})(-motion)?(?:-([1-9]\\d{0,5}))?\\.jpg$"));
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const QTime time = QTime::fromString(match.captured(1), kTimeFormat);
  if (!time.isValid()) {
    return std::nullopt;
  }
  return PictureOrder{time.msecsSinceStartOfDay() / 1000,
                      match.hasCaptured(3) ? match.captured(3).toInt() : 0, match.hasCaptured(2)};
}

} // namespace vantelo
