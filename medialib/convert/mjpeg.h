#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korrin::convert {

/// Bytes a camera's MJPEG frame grows by at most when it is made a JPEG file: the four standard
/// Huffman tables and a JFIF header.
inline constexpr std::size_t kMjpegFileExtraBytes = 438;

/// The size a JPEG frame's start-of-frame header gives.
struct JpegSize {
  std::size_t width = 0;
  std::size_t height = 0;
};

/**
 * Makes a camera's MJPEG frame a JPEG file as it is, without decoding it: a JFIF header after the
 * start-of-image marker unless the frame has one, the standard Huffman tables before the scan
 * unless it defines its own (UVC cameras send none), and whatever follows the end-of-image marker
 * cut off.
 * @param destination receives the file; at least frame.size() + kMjpegFileExtraBytes bytes.
 * @return the file's bytes, or none (nothing to rely on in destination) for a frame that is not a
 *         whole baseline JPEG picture (truncated, corrupt, or no picture at all).
 */
std::optional<std::size_t> mjpegToJpegFile(std::span<const std::uint8_t> frame,
                                           std::span<std::uint8_t> destination);

/// The size of the picture of a frame that mjpegToJpegFile accepts; none where it refuses.
std::optional<JpegSize> mjpegSize(std::span<const std::uint8_t> frame);

/**
 * Decodes a camera's MJPEG frame (tables inserted as by mjpegToJpegFile) into a bottom-up 24-bit
 * image (blue, green, red; rows of 3 x width bytes).
 * @param destination at least 3 x width x height bytes.
 * @return bytes written, 3 x width x height; 0 for a frame that is not a whole picture of exactly
 *         width x height (the destination may then hold part of a picture).
 */
std::size_t mjpegToBgr24(std::span<const std::uint8_t> frame, std::size_t width, std::size_t height,
                         std::span<std::uint8_t> destination);

} // namespace korrin::convert
