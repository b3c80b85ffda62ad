#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The byte loops shared by the grey converters: table lookups and the widening of one byte to a
// 24-bit grey pixel.
namespace korrin::convert {

/// Writes each source byte three times: out receives 3 x source.size() bytes.
void triplicate(std::span<const std::uint8_t> source, std::uint8_t* out);

/// Looks each source byte up by its low six bits and writes the entry three times: out receives
/// 3 x source.size() bytes.
void lookupLow6Triplicate(std::span<const std::uint8_t> source,
                          const std::array<std::uint8_t, 64>& table, std::uint8_t* out);

/// The 6-bit inverted grey level of StartServer's table: 4 x (63 - v) for the low six bits v.
constexpr std::uint8_t invertedLevel6(std::uint8_t byte) {
  return static_cast<std::uint8_t>(4 * (63 - (byte & 63)));
}

/// invertedLevel6 of each source byte, written three times: out receives 3 x source.size()
/// bytes. The same bytes as lookupLow6Triplicate through a table of invertedLevel6, with no
/// lookup.
void invertedLevels6Triplicate(std::span<const std::uint8_t> source, std::uint8_t* out);

/// Looks each nibble up, the high one first, and writes each entry three times: out receives
/// 6 x source.size() bytes.
void lookupNibblesTriplicate(std::span<const std::uint8_t> source,
                             const std::array<std::uint8_t, 16>& table, std::uint8_t* out);

} // namespace korrin::convert
