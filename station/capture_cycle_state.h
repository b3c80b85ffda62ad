#pragma once

#include <QDateTime>

#include <algorithm>
#include <cstdint>

namespace vantelo {

/// Where the capture cycle stands: on or off, the ticks it holds off after a dropped line, the
/// ticks left until the next capture, the capture due on the clock and the last heartbeat.
/// Tick counts are never negative.
class CaptureCycleState {
public:
  bool paused() const { return paused_; }
  /// The cycle starts over: its first tick captures, and a capture on the clock is set anew.
  void turnOn() {
    paused_ = false;
    countdown_ = 0;
    alignedDue_ = QDateTime();
  }
  void turnOff() { paused_ = true; }

  int16_t holdTicks() const { return holdTicks_; }
  /// The next `ticks` ticks do nothing.
  void holdFor(int16_t ticks) { holdTicks_ = std::max<int16_t>(ticks, 0); }
  /// Uses up one held tick; false when none is left.
  bool takeHeldTick() {
    if (holdTicks_ == 0) {
      return false;
    }
    --holdTicks_;
    return true;
  }

  /// Ticks left until the next capture; 0 captures at the next tick.
  int16_t countdown() const { return countdown_; }
  void setCountdown(int16_t ticks) { countdown_ = std::max<int16_t>(ticks, 0); }
  /// Counts one tick down; false when the capture is due.
  bool countOneTick() {
    if (countdown_ == 0) {
      return false;
    }
    --countdown_;
    return true;
  }

  /// With AlignToClock: the clock moment the next capture is due (invalid until the cycle sets
  /// it), and the interval in seconds it was set for.
  const QDateTime& alignedDue() const { return alignedDue_; }
  int32_t alignedInterval() const { return alignedInterval_; }
  void alignTo(int32_t interval, const QDateTime& due) {
    alignedInterval_ = interval;
    alignedDue_ = due;
  }
  /// The capture on the clock is due at `due`; the interval stays.
  void setAlignedDue(const QDateTime& due) { alignedDue_ = due; }

  /// When the cycle last wrote a heartbeat (pictures or uploads that follow motion).
  const QDateTime& lastHeartbeat() const { return lastHeartbeat_; }
  void heartbeatWritten(const QDateTime& when) { lastHeartbeat_ = when; }

private:
  bool paused_ = true;
  int16_t holdTicks_ = 0;
  int16_t countdown_ = 0;
  QDateTime alignedDue_;
  int32_t alignedInterval_ = 0;
  QDateTime lastHeartbeat_;
};

} // namespace vantelo
