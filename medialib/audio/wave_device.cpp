/*
 * Runs each wave device on a thread of its own, which moves samples between the ALSA PCM and the
 * buffer at the front of a queue. Callers only change the queue and the flags under the mutex and
 * wake the thread, which does the transfers and calls the callback. Neither ALSA transfers nor
 * callbacks run with the mutex held, so a callback can queue more buffers. Reset, destruction and
 * a failed PCM share one path, which stops the PCM and hands back the queue.
 */
#include "audio/wave_device.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace korrin::audio {
namespace {

// Bounds how long a wait for the PCM can keep the thread from noticing a reset or a stop.
constexpr int kWaitMilliseconds = 100;
constexpr auto kDrainCheck = std::chrono::milliseconds(kWaitMilliseconds);

} // namespace

std::unique_ptr<WaveBuffer> WaveBuffer::allocate(std::size_t length) {
  std::unique_ptr<WaveBuffer> buffer(new (std::nothrow) WaveBuffer);
  if (!buffer) {
    return nullptr;
  }
  // The samples are left uninitialised, and `length` is set only once both allocations have
  // succeeded.
  buffer->data.reset(new (std::nothrow) std::uint8_t[length]);
  if (!buffer->data) {
    return nullptr;
  }
  buffer->length = length;
  return buffer;
}

std::int32_t WaveDevice::open(Direction direction, std::int32_t device, bool queryOnly,
                              Callback callback, std::unique_ptr<WaveDevice>& opened) {
  PcmHandle pcm;
  const snd_pcm_stream_t stream =
      direction == Direction::Input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  const std::int32_t result = openPcm(device, stream, pcm);
  if (result != kWaveOk || queryOnly) {
    return result;
  }
  // The device's thread may be refused as well as its memory; the library never throws.
  try {
    opened.reset(new WaveDevice(direction, std::move(pcm), std::move(callback)));
  } catch (const std::bad_alloc&) {
    return kWaveNoMemory;
  } catch (const std::system_error&) {
    return kWaveError;
  }
  return kWaveOk;
}

// Members are initialised in declaration order, so pcm_ has taken the handle before chunkFrames_
// reads it; the parameter is empty by then.
WaveDevice::WaveDevice(Direction direction, PcmHandle pcm, Callback callback)
    : direction_(direction), pcm_(std::move(pcm)), callback_(std::move(callback)),
      // snd_pcm_readi must never be asked for more frames than the PCM's buffer holds.
      chunkFrames_(pcmBufferFrames(pcm_.get())), running_(direction == Direction::Output),
      thread_([this] { run(); }) {}

WaveDevice::~WaveDevice() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread hands back the queue before it ends. It cannot join itself, so a callback must not
  // destroy its device.
  thread_.join();
}

std::int32_t WaveDevice::queue(std::unique_ptr<WaveBuffer> buffer) {
  {
    const std::lock_guard lock(mutex_);
    queued_.push_back(std::move(buffer));
  }
  wake_.notify_all();
  return kWaveOk;
}

std::int32_t WaveDevice::start() {
  {
    const std::lock_guard lock(mutex_);
    running_ = true;
  }
  wake_.notify_all();
  return kWaveOk;
}

std::int32_t WaveDevice::reset() {
  std::unique_lock lock(mutex_);
  resetPending_ = true;
  wake_.notify_all();
  // Only the device's thread clears the flag, so calling this from the callback would wait
  // forever.
  resetDone_.wait(lock, [this] { return !resetPending_; });
  return kWaveOk;
}

void WaveDevice::handBack(std::deque<std::unique_ptr<WaveBuffer>> buffers) {
  for (auto& buffer : buffers) {
    callback_(*this, std::move(buffer));
  }
}

void WaveDevice::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock,
               [this] { return stopping_ || resetPending_ || (running_ && !queued_.empty()); });
    if (stopping_ || resetPending_) {
      // Drop discards what the PCM still holds, and prepare makes it usable again.
      snd_pcm_drop(pcm_.get());
      snd_pcm_prepare(pcm_.get());
      if (!queued_.empty()) {
        // A partly recorded front buffer keeps its count: with 4000 of 11025 samples done it goes
        // back with 4000.
        queued_.front()->bytesRecorded = direction_ == Direction::Input ? frontDone_ : 0;
      }
      frontDone_ = 0;
      running_ = direction_ == Direction::Output;
      auto returned = std::exchange(queued_, {});
      // Read under the lock: a stop that arrives during the hand-back is handled in the next
      // round.
      const bool stop = stopping_;
      lock.unlock();
      handBack(std::move(returned));
      lock.lock();
      if (stop) {
        return;
      }
      // Cleared only after the hand-back, so reset() returns once the buffers are back.
      resetPending_ = false;
      resetDone_.notify_all();
      continue;
    }
    // Stays valid without the lock, because only this thread removes buffers and adding to the
    // queue does not move them.
    WaveBuffer& front = *queued_.front();
    std::size_t done = frontDone_;
    lock.unlock();
    const bool alive = transferChunk(front, done);
    lock.lock();
    frontDone_ = done;
    if (!alive) {
      // A PCM that failed for good (unplugged device) hands back what it has and stops.
      running_ = false;
      resetPending_ = true;
      continue;
    }
    if (done < front.length) {
      continue;
    }
    auto finished = std::move(queued_.front());
    queued_.pop_front();
    finished->bytesRecorded = direction_ == Direction::Input ? done : 0;
    frontDone_ = 0;
    if (direction_ == Direction::Output && queued_.empty()) {
      // The last buffer counts as played only when its sound has left the PCM, not when it was
      // written.
      waitUntilPlayed(lock);
    }
    lock.unlock();
    callback_(*this, std::move(finished));
    lock.lock();
  }
}

bool WaveDevice::transferChunk(WaveBuffer& buffer, std::size_t& done) {
  snd_pcm_t* pcm = pcm_.get();
  const auto frames =
      static_cast<snd_pcm_uframes_t>(std::min<std::size_t>(buffer.length - done, chunkFrames_));
  const snd_pcm_sframes_t moved = direction_ == Direction::Input
                                      ? snd_pcm_readi(pcm, buffer.data.get() + done, frames)
                                      : snd_pcm_writei(pcm, buffer.data.get() + done, frames);
  if (moved >= 0) {
    done += static_cast<std::size_t>(moved);
    return true;
  }
  // Nothing moved, but the PCM is alive; run() checks the flags before trying again.
  if (moved == -EAGAIN) {
    snd_pcm_wait(pcm, kWaitMilliseconds);
    return true;
  }
  // Overruns and underruns are recovered silently: the host hears a gap, never gets an error.
  return snd_pcm_recover(pcm, static_cast<int>(moved), 1) == 0;
}

void WaveDevice::waitUntilPlayed(std::unique_lock<std::mutex>& lock) {
  snd_pcm_sframes_t delay = 0;
  // A newly queued buffer ends the wait too, so playback can continue without a gap.
  while (!stopping_ && !resetPending_ && queued_.empty() &&
         snd_pcm_delay(pcm_.get(), &delay) == 0 && delay > 0) {
    wake_.wait_for(lock, kDrainCheck);
  }
}

} // namespace korrin::audio
