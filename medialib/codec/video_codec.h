#pragma once

#include "codec/video_format.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::codec {

/// The little-endian flags word at the start of a compressed frame.
std::uint32_t readFlagsWord(std::span<const std::uint8_t, kFlagsBytes> bytes);

/// Bytes of the source image a flags word asks for (0 for the invalid size mode).
std::size_t videoSourceBytes(VideoFlags flags);

/// Bytes of the work buffer: the coded image, then the residual, take turns in it.
std::size_t videoWorkBytes(VideoFlags flags);

/// Bytes of the output buffer: the flags word and the larger of the planar frame and the
/// worst-case coded stream.
std::size_t videoOutputBytes(VideoFlags flags);

/// Bytes of the compressed frame buffer the decoder needs: the flags word and the stream (size
/// mode Full) or the flags word and the 80 x 60 intermediate image it writes there.
std::size_t videoCompressedBytes(VideoFlags flags);

/// Bytes of the reference buffer: the planar frame of the coded size.
std::size_t videoReferenceBytes(VideoFlags flags);

/**
 * Compresses one frame against the caller's reference, which then holds the frame the decoder
 * will reconstruct.
 * @return 4 + the coded length; 0 for the invalid size mode (only the flags word written) or
 *         when a span is smaller than its size above (nothing written).
 */
std::size_t compressVideo(std::span<const std::uint8_t> source, std::span<std::uint8_t> reference,
                          std::span<std::uint8_t> work, std::span<std::uint8_t> output,
                          std::uint32_t flagsWord);

/**
 * Decompresses one frame into a 160 x 120 24-bit image, updating the caller's reference.
 * `compressed` is also the decoder's scratch space for the coded sizes 80 x 60.
 * @return kDecodedImageBytes; 0 for the invalid size mode or when a span is smaller than its
 *         size above (nothing written but `flagsWord`, and that only when 4 bytes are there).
 */
std::size_t decompressVideo(std::span<std::uint8_t> compressed, std::span<std::uint8_t> output,
                            std::span<std::uint8_t> reference, std::uint32_t& flagsWord);

} // namespace korrin::codec
