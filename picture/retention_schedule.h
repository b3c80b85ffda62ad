#pragma once

#include "picture/archive_retention.h"

#include <QDateTime>

#include <future>
#include <optional>

namespace vantelo {

/// Runs the archive's retention off the capture path: each pass walks the archive on a thread of
/// its own, at most one at a time and at most one a minute, and the caller hears of a pass when
/// it asks next. Destroying the schedule waits for a pass still running.
class RetentionSchedule {
public:
  /// Hands back the pass that has finished since the last call, if any; then starts a new pass
  /// unless one still runs or the last one started less than a minute before `now` (a clock set
  /// back does not hold passes off).
  std::optional<RetentionResult> request(const QString& archiveDirectory,
                                         const RetentionLimits& limits, const QDateTime& now);
  /// Blocks until the running pass, if any, has ended; its result stays for the next request.
  void wait() const;

private:
  std::future<RetentionResult> pass_;
  QDateTime lastStart_;
};

} // namespace vantelo
