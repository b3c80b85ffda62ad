#pragma once

#include "codec/video_format.h"

#include <cstdint>
#include <span>

// The stages of the video codec between the image and the residual coder. Every stage works on
// spans its caller has sized: images of size.pixels() x bytes per pixel, planar frames and
// residuals of size.planarBytes().
namespace korrin::codec {

/// Softens every row in place, each component against the same component of its neighbours:
/// x becomes x - x / 4 + l / 8 + r / 8 with the left neighbour already softened. The first and
/// last pixel of a row stay; results stay within 0..254.
void smoothRows(std::span<std::uint8_t> image, FrameSize size, std::size_t bytesPerPixel);

/// A bottom-up blue, green, red image as a top-down planar frame: luma (30 red + 60 green +
/// 10 blue) / 100, each block's chroma from its pixel in row 1 and column 1.
void colourToPlanar(std::span<const std::uint8_t> image, FrameSize size,
                    std::span<std::uint8_t> planar);

/// A bottom-up grey image as a top-down planar frame with neutral chroma (128).
void greyToPlanar(std::span<const std::uint8_t> image, FrameSize size,
                  std::span<std::uint8_t> planar);

/// The residual of a planar frame against its left neighbours (intra) or the reference (inter).
void predict(std::span<const std::uint8_t> planar, std::span<const std::uint8_t> reference,
             FrameSize size, VideoFlags flags, std::span<std::uint8_t> residual);

/// Applies a residual to the reference, leaving the frame both sides reconstruct. The encoder
/// calls it on its own residual, so its reference cannot drift from the decoder's.
void reconstruct(std::span<const std::uint8_t> residual, std::span<std::uint8_t> reference,
                 FrameSize size, VideoFlags flags);

/// Fills the residual bytes a truncated stream did not deliver with "no change": 128 for luma,
/// for chroma 0 (keep the reference) in inter frames and 128 (neutral) in intra frames.
void fillMissingResidual(std::span<std::uint8_t> residual, std::size_t delivered, FrameSize size,
                         VideoFlags flags);

} // namespace korrin::codec
