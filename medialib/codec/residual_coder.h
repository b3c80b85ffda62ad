#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::codec {

/// Worst-case coded length of `count` input bytes: 10 bits per byte, the 10-bit end marker and
/// the one extra byte the length rule counts.
constexpr std::size_t residualCodedCapacity(std::size_t count) {
  return (count * 10 + 10) / 8 + 1;
}

/**
 * Codes `input` with the residual bit code (short codes for 128, values near 128 and repeats of
 * the previous value), followed by the end marker.
 * Bits fill each byte from bit 0 upwards; every number, the 2-bit code values included, is stored
 * least significant bit first, and the decoder reads them the same way.
 * @param output receives the bit stream; it must hold residualCodedCapacity(input.size()) bytes.
 *        Every bit is written explicitly, so it need not be cleared; the unused bits of the
 *        counted bytes behind the end marker are written as 0.
 * @return the coded length in bytes: bits written / 8 + 1; 0 (nothing written) when `output` is
 *         smaller than residualCodedCapacity(input.size()).
 */
std::size_t encodeResiduals(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

/**
 * Decodes a residual bit stream until its end marker, until output.size() bytes have been written
 * (the maximum count) or until the stream's bytes are exhausted. Never reads beyond `input` nor
 * writes beyond `output`; an item cut off by the end of `input` writes nothing.
 * @return the number of bytes written to `output`.
 */
std::size_t decodeResiduals(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

} // namespace korrin::codec
