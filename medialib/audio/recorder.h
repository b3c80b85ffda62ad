#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include <gsm.h>

#include "audio/record_ring.h"
#include "audio/wave_device.h"

namespace korrin::audio {

inline constexpr std::int32_t kInputRecording = 0;
inline constexpr std::int32_t kInputClosing = -300;
/// Result of the wave calls when the device they need is not open.
inline constexpr std::int32_t kWaveInvalidHandle = 5;

/**
 * Recording: keeps four buffers queued on the wave input, files every recorded buffer into the
 * ring under the audio type of the moment, and turns ring slots into packets on request.
 */
class Recorder {
public:
  /// `resample` is the work buffer of the downsampler (11,025 bytes), used on the host's thread.
  Recorder(gsm speechCodec, std::span<std::uint8_t> resample);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  std::int32_t open(std::int32_t device, bool queryOnly);
  std::int32_t packet(std::uint8_t* packet);
  std::int32_t waiting() const { return ring_.waiting(); }
  AudioStats stats() const { return ring_.stats(); }
  std::int32_t reset();
  std::int32_t close(bool resetFirst);

  /// Stores the type when it is valid. @return 0, or -1 for a type outside 0..3, 5..8.
  std::int32_t setType(std::int32_t type);

private:
  void queueBuffer(WaveDevice& device);
  void recorded(WaveDevice& device, std::unique_ptr<WaveBuffer> buffer);

  gsm speechCodec_;
  std::span<std::uint8_t> resample_;
  RecordRing ring_;
  std::atomic<std::int32_t> audioType_{0};
  std::atomic<std::int32_t> inputState_{kInputClosing};
  std::unique_ptr<WaveDevice> device_; ///< last: closed before what its thread uses
};

} // namespace korrin::audio
