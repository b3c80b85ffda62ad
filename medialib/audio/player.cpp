/*
 * Turns a packet into sound on the caller's thread: its first byte selects decoding, copying or
 * stretching, and the result goes to the device in a newly allocated buffer. The device returns
 * buffers through played() on its own thread, which is why the count and the playing flag are
 * atomic. open() has to succeed before play() can queue anything.
 */
#include "audio/player.h"

#include <algorithm>

#include "audio/audio_type.h"
#include "audio/recorder.h"
#include "audio/resampler.h"
#include "audio/speech_coder.h"
#include "korrin32.h"

namespace korrin::audio {

Player::Player(gsm speechCodec, std::span<std::uint8_t> decoded, std::span<std::uint8_t> stretched)
    : speechCodec_(speechCodec), decoded_(decoded), stretched_(stretched) {}

Player::~Player() {
  close();
}

std::int32_t Player::open() {
  if (device_) {
    return kWaveAllocated;
  }
  // The output is always the default device; the stored output device number is only reported.
  const std::int32_t result = WaveDevice::open(
      WaveDevice::Direction::Output, kDefaultWaveDevice, false,
      [this](WaveDevice&, std::unique_ptr<WaveBuffer> buffer) { played(std::move(buffer)); },
      device_);
  if (result == kWaveOk) {
    queued_.store(0);
    playing_.store(true);
  }
  return result;
}

// No length comes with the packet, so the caller must supply the header and the full payloadBytes
// of its type.
std::int32_t Player::play(const std::uint8_t* packet) {
  const AudioTypeInfo* info = audioTypeInfo(packet[0]);
  if (info == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  if (!device_) {
    return kWaveInvalidHandle;
  }
  const std::span<const std::uint8_t> payload(packet + kPacketHeaderBytes, info->payloadBytes);
  const auto sound = stretched_.first(info->recordSamples);
  if (info->speech) {
    const auto samples = decoded_.first(info->codedSamples);
    decodeSpeech(speechCodec_, payload, samples);
    upSample(samples, sound);
  } else if (info->codedSamples == info->recordSamples) {
    std::copy(payload.begin(), payload.end(), sound.begin());
  } else {
    upSample(payload, sound);
  }
  auto buffer = WaveBuffer::allocate(sound.size());
  if (!buffer) {
    return KORRIN32_ERR_NO_MEMORY;
  }
  // stretched_ is refilled by the next call while the device may still hold this sound, hence the
  // copy.
  std::copy(sound.begin(), sound.end(), buffer->data.get());
  // Counted before it is queued: the device may hand it back before queue() returns.
  queued_.fetch_add(1);
  const std::int32_t result = device_->queue(std::move(buffer));
  if (result != kWaveOk) {
    queued_.fetch_sub(1);
  }
  return result;
}

// Runs on the device's thread.
void Player::played(std::unique_ptr<WaveBuffer> buffer) {
  buffer.reset();
  // fetch_sub returns the count before the decrement: with two buffers out, the calls see 2, then
  // 1, and the second clears the flag.
  if (queued_.fetch_sub(1) == 1) {
    playing_.store(false);
  }
}

std::int32_t Player::stop() {
  return device_ ? device_->reset() : kWaveInvalidHandle;
}

std::int32_t Player::close() {
  if (!device_) {
    return kWaveInvalidHandle;
  }
  device_->reset();
  device_.reset();
  // Needed when nothing was queued: played() then never runs, and the flag set by open() would
  // stay on.
  playing_.store(false);
  return kWaveOk;
}

} // namespace korrin::audio
