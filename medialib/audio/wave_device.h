#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/alsa_pcm.h"

namespace korrin::audio {

/// One buffer handed to a wave device: the samples and, for recording, how many were recorded.
struct WaveBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t length = 0;        ///< samples to record or to play
  std::size_t bytesRecorded = 0; ///< samples recorded so far (input only)

  /// A buffer of `length` samples, or nullptr when it cannot be allocated.
  static std::unique_ptr<WaveBuffer> allocate(std::size_t length);
};

/**
 * A wave input or output over an ALSA PCM. Buffers are queued in order and handed back one by one
 * to the callback, on the device's own thread, once recorded or played; the callback may queue
 * further buffers on the device it is given. An input records only between start() and reset(); an
 * output plays what is queued at once.
 */
class WaveDevice {
public:
  enum class Direction { Input, Output };
  using Callback = std::function<void(WaveDevice&, std::unique_ptr<WaveBuffer>)>;

  /**
   * Opens `device` (see openPcm) in the library's sound format.
   * @param queryOnly only checks that the device takes the format, leaving `opened` empty.
   * @return kWaveOk or the result of openPcm.
   */
  static std::int32_t open(Direction direction, std::int32_t device, bool queryOnly,
                           Callback callback, std::unique_ptr<WaveDevice>& opened);

  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;
  /// Hands every buffer back and closes the PCM.
  ~WaveDevice();

  /// Queues a buffer for recording or playing. @return kWaveOk.
  std::int32_t queue(std::unique_ptr<WaveBuffer> buffer);
  /// Starts recording into the queued buffers. @return kWaveOk.
  std::int32_t start();
  /**
   * Stops recording or playing and hands every queued buffer back before it returns; an input
   * then waits for start(). @return kWaveOk.
   */
  std::int32_t reset();

private:
  WaveDevice(Direction direction, PcmHandle pcm, Callback callback);

  void run();
  // Moves one chunk between the PCM and the front buffer; false when the PCM failed for good.
  bool transferChunk(WaveBuffer& buffer, std::size_t& done);
  void waitUntilPlayed(std::unique_lock<std::mutex>& lock);
  void handBack(std::deque<std::unique_ptr<WaveBuffer>> buffers);

  const Direction direction_;
  PcmHandle pcm_;
  const Callback callback_;
  const snd_pcm_uframes_t chunkFrames_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable resetDone_;
  std::deque<std::unique_ptr<WaveBuffer>> queued_;
  std::size_t frontDone_ = 0; ///< samples of the front buffer already moved
  bool running_ = false;
  bool resetPending_ = false;
  bool stopping_ = false;
  std::thread thread_; ///< last: it starts once everything it uses exists
};

} // namespace korrin::audio
