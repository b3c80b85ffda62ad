/*
 * Records on the device's thread and makes packets on the host's, with the ring between them. Each
 * buffer that comes back is replaced by a fresh one and its samples are filed with the current
 * type; packet() later takes the oldest slot and copies, downsamples or speech-codes it as that
 * type demands. The atomic input state decides whether buffers are still replaced, so open() and
 * close() change it before they touch the queue.
 */
#include "audio/recorder.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_type.h"
#include "audio/resampler.h"
#include "audio/speech_coder.h"
#include "korrin32.h"

namespace korrin::audio {
namespace {

constexpr int kQueuedBuffers = 4;
constexpr std::int32_t kShortBufferType = 3;

} // namespace

// The codec state and the work buffer are borrowed: they must outlive the recorder, which does not
// free them.
Recorder::Recorder(gsm speechCodec, std::span<std::uint8_t> resample)
    : speechCodec_(speechCodec), resample_(resample) {}

Recorder::~Recorder() {
  close(true);
}

std::int32_t Recorder::open(std::int32_t device, bool queryOnly) {
  if (device_) {
    return kWaveAllocated;
  }
  std::unique_ptr<WaveDevice> opened;
  const std::int32_t result = WaveDevice::open(
      WaveDevice::Direction::Input, device, queryOnly,
      [this](WaveDevice& input, std::unique_ptr<WaveBuffer> buffer) {
        recorded(input, std::move(buffer));
      },
      opened);
  if (result != kWaveOk || queryOnly) {
    return result;
  }
  device_ = std::move(opened);
  ring_.clear();
  // Must come before the loop, because queueBuffer() does nothing while the state is
  // kInputClosing.
  inputState_.store(kInputRecording);
  for (int i = 0; i < kQueuedBuffers; ++i) {
    queueBuffer(*device_);
  }
  return device_->start();
}

void Recorder::queueBuffer(WaveDevice& device) {
  if (inputState_.load() == kInputClosing) {
    return;
  }
  // A buffer that cannot be allocated is skipped: fewer stay queued.
  auto buffer = WaveBuffer::allocate(kSlotSampleBytes);
  if (!buffer) {
    return;
  }
  // A third of a slot (11025 / 3 = 3675), so buffers of this type come back three times as often.
  buffer->length = audioType_.load() == kShortBufferType ? 3675 : kSlotSampleBytes;
  device.queue(std::move(buffer));
}

// Runs on the device's thread: the fresh buffer goes in first so that recording never waits.
void Recorder::recorded(WaveDevice& device, std::unique_ptr<WaveBuffer> buffer) {
  // Works on the device passed in, not on device_: close() empties that pointer before the device
  // is destroyed.
  queueBuffer(device);
  // Buffers handed back unfilled by a reset hold no sound; they would reach the host as a
  // second of full-scale noise.
  if (buffer->bytesRecorded == 0) {
    return;
  }
  ring_.store(static_cast<std::uint8_t>(audioType_.load()),
              std::span(buffer->data.get(), buffer->bytesRecorded));
}

std::int32_t Recorder::packet(std::uint8_t* packet) {
  return ring_.take([this, packet](std::span<const std::uint8_t> slot) -> std::int32_t {
    std::copy_n(slot.begin(), kPacketHeaderBytes, packet);
    // No null check is needed: the slot's type comes from audioType_, which starts at 0 and is
    // changed only by setType() after a lookup.
    const AudioTypeInfo* info = audioTypeInfo(slot[0]);
    const auto samples = slot.subspan(kSlotSamplesOffset, info->recordSamples);
    std::uint8_t* payload = packet + kPacketHeaderBytes;
    if (info->codedSamples == info->recordSamples) {
      std::copy(samples.begin(), samples.end(), payload);
      return static_cast<std::int32_t>(info->payloadBytes);
    }
    const auto resampled = resample_.first(info->codedSamples);
    downSample(samples, resampled);
    if (!info->speech) {
      std::copy(resampled.begin(), resampled.end(), payload);
      return static_cast<std::int32_t>(info->payloadBytes);
    }
    const std::size_t coded =
        encodeSpeech(speechCodec_, resampled, std::span(payload, info->payloadBytes));
    return static_cast<std::int32_t>(coded + kPacketHeaderBytes);
  });
}

std::int32_t Recorder::reset() {
  return device_ ? device_->reset() : kWaveInvalidHandle;
}

std::int32_t Recorder::close(bool resetFirst) {
  // Set before the reset, so that buffers it hands back are not replaced by new ones.
  inputState_.store(kInputClosing);
  if (!device_) {
    return kWaveInvalidHandle;
  }
  if (resetFirst) {
    device_->reset();
  }
  device_.reset();
  return kWaveOk;
}

std::int32_t Recorder::setType(std::int32_t type) {
  if (audioTypeInfo(type) == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  // Buffers already queued keep their old length but are filed under the new type.
  audioType_.store(type);
  return 0;
}

} // namespace korrin::audio
