#include "codec/residual_coder.h"

#include "codec/bit_stream.h"

#include <algorithm>
#include <array>

namespace korrin::codec {
namespace {

// Item codes. Code values of two bits are stored like every other number, low bit first.
constexpr std::uint32_t kCodeCentre = 0;  // the value 128
constexpr std::uint32_t kCodeRepeat = 1;  // repeats of the previous value
constexpr std::uint32_t kCodeNear = 2;    // a value of 121..135 other than 128
constexpr std::uint32_t kCodeLiteral = 3; // an 8-bit literal; the literal 128 ends the stream
constexpr unsigned kCodeBits = 2;
constexpr unsigned kLiteralBits = 8;
constexpr std::uint8_t kCentre = 128;
constexpr std::uint8_t kEndMarker = 128;

constexpr unsigned kShortRepeatMax = 4;
constexpr unsigned kLongRepeatMin = 5;
constexpr unsigned kLongRepeatMax = 260;

// What follows the code 2 for each value near 128: the code d, then a 1-bit choice (d = 2) or
// the code e and, for e = 2 and 3, the code f, packed low bit first as they appear in the stream.
struct NearCode {
  std::uint8_t value;
  std::uint8_t pattern;
  std::uint8_t length;
};
constexpr std::array<NearCode, 14> kNearCodes{{
    {127, 0b00, 2},       // d = 0
    {129, 0b01, 2},       // d = 1
    {126, 0b0'10, 3},     // d = 2, 0
    {130, 0b1'10, 3},     // d = 2, 1
    {125, 0b00'11, 4},    // d = 3, e = 0
    {131, 0b01'11, 4},    // d = 3, e = 1
    {124, 0b00'10'11, 6}, // d = 3, e = 2, f = 0
    {132, 0b01'10'11, 6}, // f = 1
    {123, 0b10'10'11, 6}, // f = 2
    {133, 0b11'10'11, 6}, // f = 3
    {122, 0b00'11'11, 6}, // d = 3, e = 3, f = 0
    {134, 0b01'11'11, 6}, // f = 1
    {121, 0b10'11'11, 6}, // f = 2
    {135, 0b11'11'11, 6}, // f = 3
}};
constexpr unsigned kNearCodeMaxBits = 6;

struct ItemCode {
  std::uint32_t bits;
  unsigned length;
};

constexpr std::array<ItemCode, 256> buildValueCodes() {
  std::array<ItemCode, 256> codes{};
  for (unsigned v = 0; v < codes.size(); ++v) {
    codes[v] = {kCodeLiteral | (v << kCodeBits), kCodeBits + kLiteralBits};
  }
  codes[kCentre] = {kCodeCentre, kCodeBits};
  for (const NearCode& near : kNearCodes) {
    codes[near.value] = {kCodeNear | (std::uint32_t{near.pattern} << kCodeBits),
                         kCodeBits + near.length};
  }
  return codes;
}
constexpr std::array<ItemCode, 256> kValueCodes = buildValueCodes();

// Decoding side of kNearCodes: indexed by the next six bits of the stream.
constexpr std::array<NearCode, 1u << kNearCodeMaxBits> buildNearLookup() {
  std::array<NearCode, 1u << kNearCodeMaxBits> lookup{};
  for (unsigned bits = 0; bits < lookup.size(); ++bits) {
    for (const NearCode& near : kNearCodes) {
      if ((bits & ((1u << near.length) - 1u)) == near.pattern) {
        lookup[bits] = near;
      }
    }
  }
  return lookup;
}
constexpr std::array<NearCode, 1u << kNearCodeMaxBits> kNearLookup = buildNearLookup();

void putRepeat(BitWriter& writer, unsigned count) {
  if (count >= kLongRepeatMin) {
    writer.put(kCodeRepeat | (1u << 2) | ((count - kLongRepeatMin) << 3), 11);
  } else {
    writer.put(kCodeRepeat | ((count - 1) << 3), 5);
  }
}

void putValue(BitWriter& writer, std::uint8_t value) {
  writer.put(kValueCodes[value].bits, kValueCodes[value].length);
}

// Reads the count of a repeat item behind its code; 0 when the stream ends inside it.
unsigned readRepeatCount(BitReader& reader) {
  std::uint32_t longForm = 0;
  std::uint32_t count = 0;
  if (!reader.read(1, longForm)) {
    return 0;
  }
  if (longForm != 0) {
    return reader.read(8, count) ? count + kLongRepeatMin : 0;
  }
  return reader.read(2, count) ? count + 1 : 0;
}

// Reads the value behind the code 2; false when the stream ends inside it.
bool readNearValue(BitReader& reader, std::uint8_t& value) {
  const unsigned available = reader.fill(kNearCodeMaxBits);
  const NearCode& near = kNearLookup[reader.peek(kNearCodeMaxBits)];
  if (near.length > available) {
    return false;
  }
  reader.skip(near.length);
  value = near.value;
  return true;
}

} // namespace

std::size_t encodeResiduals(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  if (output.size() < residualCodedCapacity(input.size())) {
    return 0;
  }
  BitWriter writer(output);
  std::uint8_t previous = 0;
  unsigned repeats = 0;
  for (const std::uint8_t value : input) {
    if (value == previous && repeats < kLongRepeatMax) {
      ++repeats;
      continue;
    }
    if (repeats > 0) {
      putRepeat(writer, repeats);
      repeats = 0;
    }
    putValue(writer, value);
    previous = value;
  }
  if (repeats > 0) {
    putRepeat(writer, repeats);
  }
  writer.put(kCodeLiteral | (std::uint32_t{kEndMarker} << kCodeBits), kCodeBits + kLiteralBits);
  return writer.finish();
}

std::size_t decodeResiduals(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  BitReader reader(input);
  std::uint8_t previous = 0;
  std::size_t written = 0;
  std::uint32_t code = 0;
  while (written < output.size() && reader.read(kCodeBits, code)) {
    std::uint8_t value = kCentre;
    if (code == kCodeRepeat) {
      const std::size_t count =
          std::min<std::size_t>(readRepeatCount(reader), output.size() - written);
      if (count == 0) {
        break;
      }
      std::fill_n(output.begin() + static_cast<std::ptrdiff_t>(written), count, previous);
      written += count;
      continue;
    }
    if (code == kCodeNear && !readNearValue(reader, value)) {
      break;
    }
    if (code == kCodeLiteral) {
      std::uint32_t literal = 0;
      if (!reader.read(kLiteralBits, literal) || literal == kEndMarker) {
        break;
      }
      value = static_cast<std::uint8_t>(literal);
    }
    output[written++] = value;
    previous = value;
  }
  return written;
}

} // namespace korrin::codec
