#include "station/clock_alignment.h"

namespace vantelo {

namespace {

constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerDay = 86400;

qint64 FloorDivide(qint64 value, qint64 divisor) {
  const qint64 quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

} // namespace

bool DividesHourOrDay(int32_t intervalSeconds) {
  return intervalSeconds > 0 &&
         (kSecondsPerHour % intervalSeconds == 0 || kSecondsPerDay % intervalSeconds == 0);
}

QDateTime NextAlignedMoment(const QDateTime& now, int32_t intervalSeconds) {
  // Counted on the wall clock as it reads now. When daylight saving time begins or ends before
  // the next moment, the capture falls where the clock turns (the same instant on both of its
  // readings, each a multiple of the interval), so captures neither stop for the repeated hour
  // nor bunch up, and the one after keeps to the new reading.
  const qint64 offset = now.offsetFromUtc();
  const qint64 wallClock = now.toSecsSinceEpoch() + offset;
  const qint64 next = (FloorDivide(wallClock, intervalSeconds) + 1) * intervalSeconds;
  return QDateTime::fromSecsSinceEpoch(next - offset);
}

} // namespace vantelo
