#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace korrin::audio {

inline constexpr std::size_t kRingSlots = 8;
inline constexpr std::size_t kRingSlotBytes = 11036;
inline constexpr std::size_t kSlotSamplesOffset = 4;
inline constexpr std::size_t kSlotSampleBytes = 11025;
inline constexpr std::size_t kSlotLengthOffset = 11032;

/// Level statistics of a recorded slot, as GetAudioStats reports them.
struct AudioStats {
  std::int32_t maximum = -256;
  std::int32_t minimum = 256;
  std::int32_t average = 0;
};

/**
 * The ring of eight one-second slots that recording fills and GetAudioIn empties. Equal write and
 * read positions mean that nothing is waiting; when recording overtakes reading, the oldest
 * unread seconds are overwritten without notice. Safe between the recording thread and the host.
 */
class RecordRing {
public:
  RecordRing();

  /// Empties the ring (both positions 0).
  void clear();
  /// Stores a recorded buffer in the slot at the write position and advances it (recording side).
  void store(std::uint8_t type, std::span<const std::uint8_t> samples);
  /// The number of slots waiting: (write - read) modulo 8.
  std::int32_t waiting() const;
  /// Statistics over the first 8000 samples of the slot at the read position, not consuming it.
  AudioStats stats() const;
  /**
   * Hands the slot at the read position (all 11,036 bytes) to `makePacket`, stores the packet
   * length it answers in the slot and advances the read position.
   * @return that packet length, or 0 when nothing is waiting.
   */
  std::int32_t take(const std::function<std::int32_t(std::span<const std::uint8_t>)>& makePacket);

private:
  std::span<std::uint8_t> slot(std::size_t index);

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> slots_;
  std::size_t write_ = 0;
  std::size_t read_ = 0;
};

} // namespace korrin::audio
