#pragma once

#include <cstddef>
#include <cstdint>

namespace korrin::audio {

/// What one audio type records, codes and sends.
struct AudioTypeInfo {
  std::int32_t type;
  bool speech;               ///< payload is speech frames (else raw 8-bit samples)
  std::size_t recordSamples; ///< samples per recording buffer
  std::size_t codedSamples;  ///< samples per packet after resampling
  std::size_t payloadBytes;  ///< bytes behind the 4-byte packet header
};

inline constexpr std::size_t kPacketHeaderBytes = 4;
inline constexpr std::size_t kSampleRate = 11025;
inline constexpr std::size_t kSpeechFrameBytes = 33;
inline constexpr std::size_t kSpeechFrameSamples = 160;

/// The entry of `type`, or nullptr when it is not one of 0..3, 5..8.
const AudioTypeInfo* audioTypeInfo(std::int32_t type);

} // namespace korrin::audio
