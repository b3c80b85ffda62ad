#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korrin::platform {

/**
 * Encodes a top-down 24-bit picture (blue, green, red) as an MJPEG camera sends it: a baseline
 * JPEG picture in 4:2:2, without the Huffman tables and the JFIF header. @return the frame,
 * empty when the encoder fails.
 */
std::vector<std::uint8_t> mjpegCameraFrame(std::span<const std::uint8_t> image, std::size_t width,
                                           std::size_t height);

/**
 * The same frame from the picture in the compressor's own 4:2:2 planes: width x height luma
 * samples, then width / 2 x height blue and as many red difference samples (JPEG's full range),
 * so that no 24-bit picture is needed. @return the frame, empty when the encoder fails.
 */
std::vector<std::uint8_t> mjpegCameraFrame422(std::span<const std::uint8_t> planes,
                                              std::size_t width, std::size_t height);

} // namespace korrin::platform
