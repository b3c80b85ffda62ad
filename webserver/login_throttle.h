#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

namespace vantelo {

/// Guessing that does not pay: an address with `kFailuresBeforeLockOut` failed logins within
/// `kFailureWindow` is locked out for `kLockOut`, during which its requests are refused without
/// looking at their passwords. Checks still running count as failures until they are decided,
/// so a client cannot queue a burst of guesses before the first of them fails. The table keeps
/// at most `kMostAddresses`; when full, what has expired goes first,
/// then the oldest record that locks nobody out.
class LoginThrottle {
public:
  static constexpr int kFailuresBeforeLockOut = 5;
  static constexpr std::chrono::milliseconds kFailureWindow{60000};
  static constexpr std::chrono::milliseconds kLockOut{60000};
  static constexpr qsizetype kMostAddresses = 4096;

  /// Milliseconds of a steady clock; tests pass their own.
  using Clock = std::function<qint64()>;
  explicit LoginThrottle(Clock clock = {});

  /// Whether the address may try a password now.
  [[nodiscard]] bool mayTry(const QString& address);
  /// A check for the address begins; `decided` ends it, once.
  void checkStarted(const QString& address);
  /// @return true when this failure locks the address out.
  bool decided(const QString& address, bool failed);

private:
  struct Record {
    qint64 windowStart = 0;
    qint64 lockedUntil = 0;
    int failures = 0;
    int checking = 0;
  };
  Record& recordOf(const QString& address, qint64 now);
  void makeRoom(qint64 now);
  bool expired(const Record& record, qint64 now) const;

  Clock clock_;
  QHash<QString, Record> records_;
};

} // namespace vantelo
