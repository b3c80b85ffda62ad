#pragma once

#include <cstdint>

namespace korrin::audio {

/// Samples per second of coding `frames` GSM 06.10 frames with a fresh codec state.
std::int32_t speechEncodingSpeed(std::int32_t frames);
/// Samples per second of decoding `frames` (all-zero, so rejected) frames with a fresh state.
std::int32_t speechDecodingSpeed(std::int32_t frames);

} // namespace korrin::audio
