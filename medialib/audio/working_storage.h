#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gsm.h>

namespace korrin::audio {

inline constexpr std::size_t kRingSlots = 8;
inline constexpr std::size_t kRingSlotBytes = 11036;
inline constexpr std::size_t kResampleBytes = 11025;
inline constexpr std::size_t kSpeechDecodeBytes = 16080;
inline constexpr std::size_t kPlaybackBytes = 11025;

/// The audio engine's storage, owned by the library between `StartServer` and `StopServer`.
struct WorkingStorage {
  std::vector<std::uint8_t> ring;         ///< kRingSlots slots of kRingSlotBytes
  std::vector<std::uint8_t> resample;     ///< resampling work buffer
  std::vector<std::uint8_t> speechDecode; ///< speech-decoding work buffer
  std::vector<std::uint8_t> playback;     ///< playback work buffer
  gsm speechCodec = nullptr;              ///< the one GSM 06.10 codec state of the library
};

/// Allocates the storage and creates the codec state (StartServer). A second call replaces them.
void createWorkingStorage();
/// Destroys the codec state and releases the storage (StopServer).
void releaseWorkingStorage();
/// The storage, or nullptr outside StartServer..StopServer.
WorkingStorage* workingStorage();

} // namespace korrin::audio
