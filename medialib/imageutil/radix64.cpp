/*
 * Converts bytes to text and back, 6 bits per character, using the alphabet from the header in
 * both directions. The encoder indexes the alphabet directly; the decoder looks characters up in a
 * reverse table. Both decide whether a whole group fits before writing any of it, so a short
 * output never holds part of a group.
 */
#include "imageutil/radix64.h"

#include <algorithm>
#include <array>

namespace korrin::imageutil {
namespace {

constexpr std::int8_t kInvalid = -1;
constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupCharacters = 4;

using DecodingTable = std::array<std::int8_t, 256>;

DecodingTable buildDecodingTable() {
  DecodingTable table{};
  table.fill(kInvalid);
  for (std::size_t value = 0; value < kRadix64Alphabet.size(); ++value) {
    const auto character = static_cast<unsigned char>(kRadix64Alphabet[value]);
    table[character] = static_cast<std::int8_t>(value);
    // The alphabet is 7-bit, so these entries with the top bit set never overwrite a plain one.
    table[character | 0x80u] = static_cast<std::int8_t>(value);
  }
  return table;
}

/// Built on the first decode and kept; a function-local static is initialised exactly once even
/// when two threads decode first at the same time.
const DecodingTable& decodingTable() {
  static const DecodingTable table = buildDecodingTable();
  return table;
}

} // namespace

std::size_t radix64Encode(std::span<const std::uint8_t> input, std::size_t maximum,
                          std::span<char> text) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < input.size(); at += kGroupBytes) {
    // With maximum 10 and 9 input bytes, two groups go out and the third would need 12, so 8
    // characters are returned.
    if (written + kGroupCharacters > maximum || written + kGroupCharacters > text.size()) {
      return written;
    }
    // The bytes after the end of the input count as zeros; they are not read.
    std::array<unsigned, kGroupBytes> b{};
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(kGroupBytes, input.size() - at), b.begin());
    // The bytes 1, 2, 3 split into the values 0, 16, 8, 3, which gives "+E61".
    const std::array<unsigned, kGroupCharacters> values = {
        b[0] >> 2, ((b[0] & 3) << 4) | (b[1] >> 4), ((b[1] & 15) << 2) | (b[2] >> 6), b[2] & 63};
    for (const unsigned value : values) {
      text[written++] = kRadix64Alphabet[value];
    }
  }
  if (written < text.size()) {
    text[written] = '\0';
  }
  return written;
}

Radix64Decoded radix64Decode(std::span<const char> text, std::span<std::uint8_t> output) {
  const DecodingTable& table = decodingTable();
  std::size_t consumed = 0;
  std::size_t written = 0;
  bool invalid = false;
  while (consumed < text.size() && !invalid) {
    // Unsigned arithmetic: an invalid character's -1 wraps as two's complement would.
    std::uint32_t accumulator = 0;
    std::size_t group = 0;
    while (group < kGroupCharacters && consumed + group < text.size() && !invalid) {
      const std::int8_t value = table[static_cast<unsigned char>(text[consumed + group])];
      accumulator = accumulator * 64 + static_cast<std::uint32_t>(value);
      invalid = value == kInvalid;
      ++group;
    }
    // The outer condition guarantees at least one character, so this cannot wrap below 0. A lone
    // last character is consumed but gives no bytes.
    const std::size_t bytes = group - 1;
    if (written + bytes > output.size()) {
      break;
    }
    // Moves a short group up to where a full one would stand, so the first byte is always in bits
    // 16 to 23: "+E" gives 16, shifted by 12 is 65536, and the byte is 1.
    accumulator <<= 6 * (kGroupCharacters - group);
    for (std::size_t k = 0; k < bytes; ++k) {
      output[written++] = static_cast<std::uint8_t>(accumulator >> (16 - 8 * k));
    }
    consumed += group;
  }
  return {written, text.size() - consumed};
}

} // namespace korrin::imageutil
