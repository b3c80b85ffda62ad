/*
 * Keeps the byte 0xFF out of a stream: escaping turns 0xFE into FE 00 and 0xFF into FE 01, and
 * unescaping reverses this. Both work in one forward pass and stop early once the output is full.
 */
#include "imageutil/byte_stuffing.h"

namespace korrin::imageutil {
namespace {

constexpr std::uint8_t kEscape = 0xFE;
constexpr std::uint8_t kFreed = 0xFF;

} // namespace

std::size_t escapeBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  std::size_t written = 0;
  for (const std::uint8_t byte : input) {
    const bool pair = byte == kEscape || byte == kFreed;
    // A pair is written whole or not at all, so the output never ends in half an escape.
    if (written + (pair ? 2 : 1) > output.size()) {
      break;
    }
    if (pair) {
      output[written++] = kEscape;
      output[written++] = byte == kEscape ? 0x00 : 0x01;
    } else {
      output[written++] = byte;
    }
  }
  return written;
}

std::size_t unescapeBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  std::size_t consumed = 0;
  std::size_t pairs = 0;
  std::size_t written = 0;
  while (consumed < input.size()) {
    const std::uint8_t byte = input[consumed];
    if (byte != kEscape) {
      if (written == output.size()) {
        break;
      }
      output[written++] = byte;
      ++consumed;
      continue;
    }
    if (consumed + 1 == input.size()) {
      break; // a lone escape byte at the end: there is no pair to read
    }
    const std::uint8_t code = input[consumed + 1];
    if (code <= 0x01) {
      if (written == output.size()) {
        break;
      }
      output[written++] = code == 0x00 ? kEscape : kFreed;
    }
    consumed += 2;
    ++pairs;
  }
  // Each pair takes two input bytes but counts once: FE 01 41 gives 3 - 1 = 2.
  return consumed - pairs;
}

} // namespace korrin::imageutil
