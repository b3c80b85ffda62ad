#pragma once

#include <QString>

namespace vantelo {

/// The shutter sound control. The station configures it once and then sends it the
/// commands "Close", "Open" and "Play" by name; results are never examined.
class SoundControl {
public:
  virtual ~SoundControl() = default;

  /// Notification off, wait-for-completion on, sharing off, device type "WaveAudio".
  virtual void configure() = 0;
  virtual void setFileName(const QString& path) = 0;
  /// "Open", "Play" (returns when the sound has finished) or "Close".
  virtual void command(const QString& name) = 0;
};

} // namespace vantelo
