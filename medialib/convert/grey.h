#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// Width and height of the planar frame whose luma plane `indeoRawToBgr24` turns over.
inline constexpr std::size_t kIndeoWidth = 160;
inline constexpr std::size_t kIndeoHeight = 120;
inline constexpr std::size_t kIndeoPlaneSize = kIndeoWidth * kIndeoHeight;

/**
 * 4-bit inverted grey, two pixels per byte (high nibble first), through the engine's 4-bit grey
 * table: nibble n becomes three bytes greyTables().grey4[15 - n].
 * @param destination at least 6 x source.size() bytes.
 * @return bytes written, 6 x source.size(); 0 (nothing written) when the destination is short.
 */
std::size_t quick4ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination);

/**
 * 6-bit inverted grey, one pixel per byte, through the engine's 6-bit grey table: value v becomes
 * three bytes greyTables().grey6[63 - v]. Only the low six bits of a byte count (a byte above 63
 * converts as its value modulo 64), so no byte can index outside the table.
 * @param destination at least 3 x source.size() bytes.
 * @return bytes written, 3 x source.size(); 0 (nothing written) when the destination is short.
 */
std::size_t quick6ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination);

/**
 * 8-bit grey, one pixel per byte: each byte three times.
 * @param destination at least 3 x source.size() bytes.
 * @return bytes written, 3 x source.size(); 0 (nothing written) when the destination is short.
 */
std::size_t grey8ToBgr24(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

/**
 * Turns the 160 x 120 luma plane that ends at the end of `source` upside down into 24-bit grey:
 * the last 160 source bytes become the first output row. Output rows whose source row would
 * start before the beginning of `source` (a source shorter than a whole plane) are black.
 * @param destination at least 3 x kIndeoPlaneSize bytes.
 * @return bytes written, 3 x kIndeoPlaneSize; 0 (nothing written) when the destination is short.
 */
std::size_t indeoRawToBgr24(std::span<const std::uint8_t> source,
                            std::span<std::uint8_t> destination);

} // namespace korrin::convert
