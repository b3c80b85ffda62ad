#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::imageutil {

/**
 * Frees the byte value 0xFF: 0xFE becomes 0xFE 0x00, 0xFF becomes 0xFE 0x01, every other byte is
 * copied.
 * @param output at least 2 x input.size() bytes (the worst case); a shorter output ends escaping
 *        before the first byte that does not fit.
 * @return bytes written: the input length plus the number of pairs.
 */
std::size_t escapeBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

/**
 * Undoes `escapeBytes`: 0xFE 0x00 gives 0xFE, 0xFE 0x01 gives 0xFF, 0xFE followed by any other
 * byte gives nothing. A lone 0xFE at the end of the input is left unconsumed and gives nothing.
 * @param output at least input.size() bytes; a shorter output ends unescaping before the first
 *        byte that does not fit.
 * @return bytes consumed minus pairs: the bytes written plus one for each invalid pair.
 */
std::size_t unescapeBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

} // namespace korrin::imageutil
