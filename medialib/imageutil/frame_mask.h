#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::imageutil {

/// Leading bytes of a frame that the mask passes through without comparing them.
inline constexpr std::size_t kMaskHeaderBytes = 6;

/**
 * Marks the bytes of `current` that differ from `previous` by at least `threshold`: the header
 * is copied, an unchanged byte becomes 0, a changed byte keeps its value (0 is sent as 1), and a
 * run of at most `longestSuppressed` changed bytes that an unchanged byte ends is set back to 0.
 * All three spans hold the same number of bytes, the frame length.
 * @return the number of bytes that remain marked as changed (the header not counted).
 */
std::size_t maskFrame(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                      int threshold, long longestSuppressed, std::span<std::uint8_t> destination);

/**
 * Rebuilds a frame from the previous one and a mask: the header is copied, a 0 takes the previous
 * byte, any other mask byte is the new value, where a 1 (which stands for 0 and 1 alike) is first
 * set to 0 in the mask itself. All three spans hold the same number of bytes.
 * @return the number of nonzero mask bytes after the header.
 */
std::size_t applyMask(std::span<const std::uint8_t> previous, std::span<std::uint8_t> mask,
                      std::span<std::uint8_t> destination);

} // namespace korrin::imageutil
