/*
 * Holds the fixed table of audio types and finds an entry by its type number.
 */
#include "audio/audio_type.h"

#include <algorithm>
#include <array>

namespace korrin::audio {
namespace {

// Speech payloads are whole frames: type 0 codes 8000 samples, 8000 / 160 = 50 frames of 33 bytes,
// 1650 in all. Raw types send one byte per coded sample.
constexpr std::array<AudioTypeInfo, 8> kAudioTypes{{
    {0, true, kSampleRate, 8000, 1650},
    {1, true, kSampleRate, 5600, 1155},
    {2, true, kSampleRate, 4000, 825},
    {3, true, 3675, 3520, 726},
    {5, false, kSampleRate, kSampleRate, kSampleRate},
    {6, false, kSampleRate, 8000, 8000},
    {7, false, kSampleRate, 5512, 5512},
    {8, false, kSampleRate, 4000, 4000},
}};

} // namespace

const AudioTypeInfo* audioTypeInfo(std::int32_t type) {
  const auto* found = std::find_if(kAudioTypes.begin(), kAudioTypes.end(),
                                   [type](const AudioTypeInfo& info) { return info.type == type; });
  return found == kAudioTypes.end() ? nullptr : found;
}

} // namespace korrin::audio
