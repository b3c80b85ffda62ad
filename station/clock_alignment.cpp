#include "station/clock_alignment.h"

namespace vantelo {

namespace {

constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerDay = 86400;

} // namespace

bool DividesHourOrDay(int32_t intervalSeconds) {
  return intervalSeconds > 0 &&
         (kSecondsPerHour % intervalSeconds == 0 || kSecondsPerDay % intervalSeconds == 0);
}

QDateTime NextAlignedMoment(const QDateTime& now, int32_t intervalSeconds) {
  const int32_t secondOfDay = now.time().msecsSinceStartOfDay() / 1000;
  const int32_t next = (secondOfDay / intervalSeconds + 1) * intervalSeconds;
  if (next >= kSecondsPerDay) {
    return QDateTime(now.date().addDays(1), QTime(0, 0));
  }
  return QDateTime(now.date(), QTime::fromMSecsSinceStartOfDay(next * 1000));
}

} // namespace vantelo
