/*
 * Counts failed logins per address and decides whether another password check may start. A caller
 * asks mayTry, announces the check with checkStarted and reports its outcome through decided,
 * which begins a lock-out at the fifth failure within a window. Nothing here runs on a timer: a
 * window that has run out is noticed when its record is next looked at, and expired records are
 * removed when a new address finds the table full.
 */
#include "webserver/login_throttle.h"

#include <QElapsedTimer>

namespace vantelo {

LoginThrottle::LoginThrottle(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      // The timer is shared by every throttle without a clock of its own and starts at the first
      // reading, so times begin near 0 and a lockedUntil of 0 means not locked.
      static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
      }();
      return started.elapsed();
    };
  }
}

bool LoginThrottle::expired(const Record& record, qint64 now) const {
  return record.checking == 0 && now >= record.lockedUntil &&
         now - record.windowStart >= kFailureWindow.count();
}

void LoginThrottle::makeRoom(qint64 now) {
  for (auto it = records_.begin(); it != records_.end();) {
    it = expired(*it, now) ? records_.erase(it) : std::next(it);
  }
  if (records_.size() < kMostAddresses) {
    return;
  }
  // A flood of fresh addresses must not wash a lock-out away: records that lock nobody out go
  // first, the oldest of them.
  auto evicted = records_.end();
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    const bool locks = now < it->lockedUntil;
    // A candidate replaces the choice so far if it locks nobody while the choice does, or if both
    // are alike in that and its window is older.
    if (evicted == records_.end() || (now < evicted->lockedUntil && !locks) ||
        ((now < evicted->lockedUntil) == locks && it->windowStart < evicted->windowStart)) {
      evicted = it;
    }
  }
  records_.erase(evicted);
}

LoginThrottle::Record& LoginThrottle::recordOf(const QString& address, qint64 now) {
  auto found = records_.find(address);
  if (found == records_.end()) {
    if (records_.size() >= kMostAddresses) {
      makeRoom(now);
    }
    // The reference handed out holds only until the next insertion or removal, either of which may
    // move the hash's records.
    found = records_.insert(address, Record{now, 0, 0, 0});
  }
  if (now - found->windowStart >= kFailureWindow.count()) {
    found->windowStart = now;
    found->failures = 0;
  }
  return *found;
}

bool LoginThrottle::mayTry(const QString& address) {
  const auto found = records_.constFind(address);
  if (found == records_.cend()) {
    return true;
  }
  const qint64 now = clock_();
  if (now < found->lockedUntil) {
    return false;
  }
  const bool windowOver = now - found->windowStart >= kFailureWindow.count();
  // With 3 failures and 1 running check the sum is 4 and one more may start; with 2 running it is
  // 5 and the address has to wait.
  return (windowOver ? 0 : found->failures) + found->checking < kFailuresBeforeLockOut;
}

void LoginThrottle::checkStarted(const QString& address) {
  ++recordOf(address, clock_()).checking;
}

bool LoginThrottle::decided(const QString& address, bool failed) {
  const qint64 now = clock_();
  Record& record = recordOf(address, now);
  // The record may have been evicted and made anew while the check ran, so the count is kept from
  // going below zero.
  record.checking = std::max(0, record.checking - 1);
  if (!failed) {
    return false;
  }
  if (++record.failures < kFailuresBeforeLockOut) {
    return false;
  }
  record.lockedUntil = now + kLockOut.count();
  record.failures = 0;
  record.windowStart = now;
  return true;
}

} // namespace vantelo
