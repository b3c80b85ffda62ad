#include "audio/companding.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace korrin::audio {
namespace {

constexpr std::size_t kCompressionEntries = 8192;
constexpr std::size_t kCodes = 256;

// The library's companding pair follows the shape of G.711 mu-law (codes stored inverted, sign,
// 3-bit segment, 4-bit step), but its levels are stretched so that the loudest one is 126 x 256:
// the loudest level an 8-bit sample reaches, so full-scale 8-bit sound survives the round trip.
// The rounding leans slightly towards zero (7/16 instead of 1/2), which keeps the quiet levels on
// the classic ones; stored sound and peers depend on these exact levels.
std::int16_t expansionLevel(std::uint8_t code) {
  const unsigned inverted = ~static_cast<unsigned>(code) & 0xFFU;
  const unsigned segment = (inverted >> 4) & 7U;
  const unsigned step = inverted & 15U;
  const int classic = static_cast<int>((((step << 3) + 132U) << segment) - 132U);
  const auto magnitude = static_cast<int>(std::floor(classic * 32256.0 / 32124.0 + 7.0 / 16.0));
  return static_cast<std::int16_t>((inverted & 0x80U) != 0 ? -magnitude : magnitude);
}

struct CompandingTables {
  std::array<std::int16_t, kCodes> expansion{};
  std::array<std::uint8_t, kCompressionEntries> compression{};
  std::array<std::int16_t, kCodes> from8{};
  std::array<std::uint8_t, kCodes> codeTo8{};

  CompandingTables() {
    for (std::size_t code = 0; code < kCodes; ++code) {
      expansion[code] = expansionLevel(static_cast<std::uint8_t>(code));
      codeTo8[code] = static_cast<std::uint8_t>(
          ((static_cast<unsigned>(static_cast<std::uint16_t>(expansion[code])) >> 8) + 128U) &
          0xFFU);
    }
    // Each 8-sample bin of the 16-bit range goes to the level nearest to its first sample, so
    // that compressing an expanded level gives its code back.
    for (std::size_t index = 0; index < kCompressionEntries; ++index) {
      const int binStart = static_cast<std::int16_t>(static_cast<std::uint16_t>(index << 3));
      std::size_t best = 0;
      for (std::size_t code = 1; code < kCodes; ++code) {
        if (std::abs(expansion[code] - binStart) < std::abs(expansion[best] - binStart)) {
          best = code;
        }
      }
      compression[index] = static_cast<std::uint8_t>(best);
    }
    for (std::size_t sample = 0; sample < kCodes; ++sample) {
      const int wide = (static_cast<int>(sample) - 128) * 256 + 120;
      from8[sample] = expansion[compression[static_cast<std::uint16_t>(wide) >> 3]];
    }
  }
};

const CompandingTables& tables() {
  static const CompandingTables built;
  return built;
}

} // namespace

std::int16_t expandCode(std::uint8_t code) {
  return tables().expansion[code];
}

std::uint8_t compressSample(std::int16_t sample) {
  return tables().compression[static_cast<std::uint16_t>(sample) >> 3];
}

std::int16_t sample8To16(std::uint8_t sample) {
  return tables().from8[sample];
}

std::uint8_t sample16To8(std::int16_t sample) {
  const CompandingTables& built = tables();
  return built.codeTo8[built.compression[static_cast<std::uint16_t>(sample) >> 3]];
}

} // namespace korrin::audio
