#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <gsm.h>

#include "audio/player.h"
#include "audio/recorder.h"
#include "audio/speech_coder.h"

namespace korrin::audio {

inline constexpr std::size_t kResampleBytes = 11025;
inline constexpr std::size_t kSpeechDecodeBytes = 16080;
inline constexpr std::size_t kPlaybackBytes = 11025;

/// The audio engine's storage, owned by the library between `StartServer` and `StopServer`.
/// Members are destroyed in reverse order: the devices close before the buffers their threads use.
struct WorkingStorage {
  std::vector<std::uint8_t> resample = std::vector<std::uint8_t>(kResampleBytes);
  std::vector<std::uint8_t> speechDecode = std::vector<std::uint8_t>(kSpeechDecodeBytes);
  std::vector<std::uint8_t> playback = std::vector<std::uint8_t>(kPlaybackBytes);
  SpeechCodec speechCodec{gsm_create()}; ///< the one GSM 06.10 codec state of the library
  Recorder recorder{speechCodec.get(), resample};
  Player player{speechCodec.get(), speechDecode, playback};
};

/// Allocates the storage and creates the codec state (StartServer). A second call replaces them,
/// closing the input and output of the first.
void createWorkingStorage();
/// Closes the input and output, destroys the codec state and releases the storage (StopServer).
void releaseWorkingStorage();
/// The storage, or nullptr outside StartServer..StopServer.
WorkingStorage* workingStorage();

} // namespace korrin::audio
