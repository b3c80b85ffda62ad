#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korrin::imageutil {

/// The 64 characters for the values 0 to 63, in order (the xxencode set).
inline constexpr std::string_view kRadix64Alphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/**
 * Encodes groups of 3 bytes as 4 characters (no fill character, no line breaks). A last group
 * of 1 or 2 bytes is completed with zero bytes and still gives 4 characters. Before each group
 * the encoder checks that 4 more characters fit within `maximum`; if not it stops without a
 * terminating zero. After the last group a terminating zero follows the characters.
 * @param text at least maximum + 1 bytes.
 * @return the number of characters written, without the terminating zero.
 */
std::size_t radix64Encode(std::span<const std::uint8_t> input, std::size_t maximum,
                          std::span<char> text);

/// The outcome of decoding: bytes written and source characters not consumed.
struct Radix64Decoded {
  std::size_t written;
  std::size_t unconsumed;
};

/**
 * Decodes groups of up to 4 characters. A group ends after 4 characters, at the end of the text,
 * or after a character outside the set (which counts in the group with the value -1); a group of
 * g characters gives g - 1 bytes, and decoding stops after a group that held an invalid character.
 * A character with its top bit set decodes like the same character without it.
 * @param output at least 3 bytes for every 4 characters, rounded up; a shorter output ends
 *        decoding before the first group that does not fit.
 */
Radix64Decoded radix64Decode(std::span<const char> text, std::span<std::uint8_t> output);

} // namespace korrin::imageutil
