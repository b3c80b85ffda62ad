#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace korrin::platform {

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// A device-independent bitmap as the drawing calls receive it: rows padded to 4 bytes, bottom-up
/// for a positive height, top-down for a negative one.
struct DibImage {
  const std::uint8_t* bits = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitCount = 24;
  std::size_t stride = 0; ///< bytes per row; 0 for the bitmap's own 4-byte padding
};

/// Bytes of one row of a bitmap: whole 32-bit words.
constexpr std::size_t dibStride(std::int32_t width, std::int32_t bitCount) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

/// Whether the drawing calls can read bitmaps of this depth.
bool drawableBitCount(std::int32_t bitCount);

/// The memory behind a window's device context: 24-bit pixels (blue, green, red), rows top-down
/// as on a screen. Drawing and reading may come from different threads.
class Surface {
public:
  Surface(std::int32_t width, std::int32_t height);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::size_t byteSize() const { return pixels_.size(); }

  /// Stretches the whole image (nearest neighbour) into dest, clipped to the surface.
  /// @return false when the image cannot be read (depth, size or null bits).
  bool stretch(const Rect& dest, const DibImage& image);

  /// Copies the pixels out. @return bytes copied, 0 when destination is too small.
  std::size_t copyOut(std::span<std::uint8_t> destination) const;

  /// Changes every time something is drawn.
  std::uint32_t serial() const { return serial_.load(); }

private:
  std::int32_t width_;
  std::int32_t height_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> pixels_;
  std::atomic<std::uint32_t> serial_{0};
};

} // namespace korrin::platform
