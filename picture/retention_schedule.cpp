/*
 * Keeps one future for the pass in flight; a request collects a finished result before it decides
 * on a new pass.
 */
#include "picture/retention_schedule.h"

#include <chrono>

namespace vantelo {

namespace {

constexpr qint64 kSecondsBetweenPasses = 60;

} // namespace

std::optional<RetentionResult> RetentionSchedule::request(const QString& archiveDirectory,
                                                          const RetentionLimits& limits,
                                                          const QDateTime& now) {
  std::optional<RetentionResult> finished;
  if (pass_.valid()) {
    if (pass_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return std::nullopt;
    }
    // get() leaves the future invalid, so a result is handed out once.
    finished = pass_.get();
  }
  // With no earlier start the gap counts as a full minute, so the first request starts a pass.
  const qint64 sinceLast = lastStart_.isValid() ? lastStart_.secsTo(now) : kSecondsBetweenPasses;
  if (sinceLast >= 0 && sinceLast < kSecondsBetweenPasses) {
    return finished;
  }
  lastStart_ = now;
  pass_ = std::async(std::launch::async, PruneArchive, archiveDirectory, limits, now.date());
  return finished;
}

void RetentionSchedule::wait() const {
  if (pass_.valid()) {
    pass_.wait();
  }
}

} // namespace vantelo
