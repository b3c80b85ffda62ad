#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include <gsm.h>

#include "audio/wave_device.h"

namespace korrin::audio {

/**
 * Playback: decodes packets, stretches them to 11,025 samples per second and queues them on the
 * wave output, counting the buffers not yet played.
 */
class Player {
public:
  /// `decoded` and `stretched` are the decoding (16,080 bytes) and playback (11,025 bytes) work
  /// buffers, used on the host's thread.
  Player(gsm speechCodec, std::span<std::uint8_t> decoded, std::span<std::uint8_t> stretched);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player();

  std::int32_t open();
  std::int32_t play(const std::uint8_t* packet);
  /// The playing flag: set by open(), cleared when the last queued buffer has been played (or
  /// the output closes); queueing more does not set it again.
  std::int32_t playing() const { return playing_.load() ? 1 : 0; }
  std::int32_t queuedBuffers() const { return queued_.load(); }
  std::int32_t stop();
  std::int32_t close();

private:
  void played(std::unique_ptr<WaveBuffer> buffer);

  gsm speechCodec_;
  std::span<std::uint8_t> decoded_;
  std::span<std::uint8_t> stretched_;
  std::atomic<std::int32_t> queued_{0};
  std::atomic<bool> playing_{false};
  std::unique_ptr<WaveDevice> device_; ///< last: closed before what its thread uses
};

} // namespace korrin::audio
