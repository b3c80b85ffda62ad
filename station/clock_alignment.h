#pragma once

#include <QDateTime>

#include <cstdint>

namespace vantelo {

/// Whether captures `intervalSeconds` apart can fall on the clock's multiples of the interval:
/// the interval divides an hour or a day.
[[nodiscard]] bool DividesHourOrDay(int32_t intervalSeconds);

/// The first moment after `now` whose local time of day is a whole multiple of `intervalSeconds`
/// counted from midnight (every 5 minutes: :00, :05, :10 ...); midnight of the next day after
/// the last one. Where the clock is turned for daylight saving time before that moment, the
/// moment is the turn itself. Requires DividesHourOrDay(intervalSeconds).
QDateTime NextAlignedMoment(const QDateTime& now, int32_t intervalSeconds);

} // namespace vantelo
