/*
 * Passes recorded sound from the device's thread to the host through fixed slots in one block of
 * memory. store() fills the slot at write_, take() turns the slot at read_ into a packet, and each
 * then moves its position on, wrapping at eight. One mutex guards the positions and the slot
 * bytes.
 */
#include "audio/record_ring.h"

#include <algorithm>

namespace korrin::audio {
namespace {

constexpr std::size_t kStatsSamples = 8000;

} // namespace

RecordRing::RecordRing() : slots_(kRingSlots * kRingSlotBytes) {}

std::span<std::uint8_t> RecordRing::slot(std::size_t index) {
  return std::span(slots_).subspan(index * kRingSlotBytes, kRingSlotBytes);
}

void RecordRing::clear() {
  const std::lock_guard lock(mutex_);
  write_ = 0;
  read_ = 0;
}

void RecordRing::store(std::uint8_t type, std::span<const std::uint8_t> samples) {
  const std::lock_guard lock(mutex_);
  const std::span<std::uint8_t> target = slot(write_);
  // A shorter recording must not leave samples or a packet length from the slot's previous use
  // behind it.
  std::fill(target.begin(), target.end(), std::uint8_t{0});
  target[0] = type;
  const std::size_t count = std::min(samples.size(), kSlotSampleBytes);
  std::copy_n(samples.begin(), count, target.begin() + kSlotSamplesOffset);
  write_ = (write_ + 1) % kRingSlots;
}

std::int32_t RecordRing::waiting() const {
  const std::lock_guard lock(mutex_);
  // Adding 8 first keeps the unsigned difference from wrapping: write 1 and read 6 give (1 + 8 -
  // 6) % 8 = 3.
  return static_cast<std::int32_t>((write_ + kRingSlots - read_) % kRingSlots);
}

AudioStats RecordRing::stats() const {
  const std::lock_guard lock(mutex_);
  AudioStats stats;
  if (write_ == read_) {
    return stats;
  }
  const auto first =
      slots_.begin() + static_cast<std::ptrdiff_t>(read_ * kRingSlotBytes + kSlotSamplesOffset);
  const auto last = first + kStatsSamples;
  const auto [low, high] = std::minmax_element(first, last);
  std::int32_t sum = 0;
  std::for_each(first, last, [&sum](std::uint8_t sample) { sum += sample; });
  stats.maximum = *high;
  stats.minimum = *low;
  stats.average = sum / static_cast<std::int32_t>(kStatsSamples);
  return stats;
}

std::int32_t
RecordRing::take(const std::function<std::int32_t(std::span<const std::uint8_t>)>& makePacket) {
  // Held while makePacket runs, so that store() cannot overwrite the slot being read. The callback
  // must not call the ring again, since std::mutex is not recursive.
  const std::lock_guard lock(mutex_);
  if (write_ == read_) {
    return 0;
  }
  const std::span<std::uint8_t> current = slot(read_);
  const std::int32_t length = makePacket(current);
  const auto stored = static_cast<std::uint32_t>(length);
  for (std::size_t byte = 0; byte < 4; ++byte) {
    // Lowest byte first: a length of 1650 (0x672) is stored as 0x72, 0x06, 0, 0.
    current[kSlotLengthOffset + byte] = static_cast<std::uint8_t>(stored >> (8 * byte));
  }
  read_ = (read_ + 1) % kRingSlots;
  return length;
}

} // namespace korrin::audio
