#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::audio {

/**
 * Codes 8-bit samples with the library's differential code: optional smoothing, quantisation of
 * the differences to 15 steps (codes 121..135, overwriting `samples`), then the residual bit code.
 * @param coded must hold codec::residualCodedCapacity(samples.size()) bytes.
 * @return the coded length in bytes.
 */
std::size_t compressDifferential(std::span<std::uint8_t> samples, bool smooth,
                                 std::span<std::uint8_t> coded);

/**
 * Decodes a differential stream into at most `samples.size()` samples, each limited to 0..255.
 * @param coded the stream; decoding stops at its end marker.
 * @return the number of samples written, or 0 when the stream holds more than samples.size() (or
 *         the room to find that out cannot be allocated).
 */
std::size_t decompressDifferential(std::span<const std::uint8_t> coded,
                                   std::span<std::uint8_t> samples);

} // namespace korrin::audio
