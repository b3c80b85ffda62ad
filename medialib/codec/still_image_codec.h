#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::codec {

/// Data layouts of a compressed still image.
enum class StillImageType : std::int32_t {
  Components = 1, ///< every colour component cut to 4 bits, two per byte
  Grey = 2,       ///< every pixel a 4-bit grey level, two per byte
};

/// The 6-byte header: type (16-bit), width and height (signed 16-bit), little-endian.
struct StillImageHeader {
  std::int32_t type = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
constexpr std::size_t kStillImageHeaderSize = 6;

/// The header as the exports take it: the low 16 bits of each argument, width and height signed.
StillImageHeader makeStillImageHeader(std::int32_t type, std::int32_t width, std::int32_t height);
StillImageHeader readStillImageHeader(std::span<const std::uint8_t, kStillImageHeaderSize> bytes);

/// Bytes of the 24-bit image the header describes; 0 when width or height is not positive or the
/// size does not fit a 32-bit result.
std::size_t stillImageSize(const StillImageHeader& header);

/// Data bytes behind the header: half the image size for type 1, a sixth for type 2, each rounded
/// up so that a last odd component or pixel is kept (in a high nibble); 0 for other types.
std::size_t stillImageDataSize(const StillImageHeader& header);

/**
 * Writes the header and, for types 1 and 2, the quantised data.
 * @param source stillImageSize(header) bytes of 24-bit image.
 * @param destination kStillImageHeaderSize + stillImageDataSize(header) bytes.
 * @return bytes written (header and data) for types 1 and 2; 1 for other types, after the header.
 *         0 (nothing written) when a span is too small.
 */
std::int32_t compressStillImage(std::span<const std::uint8_t> source,
                                const StillImageHeader& header,
                                std::span<std::uint8_t> destination);

/**
 * Expands the data of a compressed image (its header already read into `header`) to 24 bits.
 * @param data stillImageDataSize(header) bytes behind the header.
 * @param destination stillImageSize(header) bytes.
 * @return bytes written for types 1 and 2; 1 for other types (nothing written). 0 (nothing
 *         written) when a span is too small.
 */
std::int32_t decompressStillImage(std::span<const std::uint8_t> data,
                                  const StillImageHeader& header,
                                  std::span<std::uint8_t> destination);

} // namespace korrin::codec
