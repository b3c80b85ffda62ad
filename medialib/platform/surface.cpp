/*
 * Keeps a 24-bit picture in memory and draws bitmaps of 16, 24 or 32 bits a pixel into it. stretch
 * looks up a reader for the bitmap's depth, clips the destination, and then fetches one source
 * pixel for each destination pixel through that reader. mutex_ covers the pixels for both stretch
 * and copyOut, and serial_ lets a reader notice a new drawing without taking the lock.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace korrin::platform {
namespace {

using PixelReader = void (*)(const std::uint8_t* row, std::int32_t x, std::uint8_t* bgr);

void readBgr24(const std::uint8_t* row, std::int32_t x, std::uint8_t* bgr) {
  std::memcpy(bgr, row + 3 * x, 3);
}

// 5-bit levels widen to the full 8-bit range, so white stays white on the screen.
std::uint8_t widen5(unsigned v) {
  // The top bits are repeated below: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
  return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

void readRgb555(const std::uint8_t* row, std::int32_t x, std::uint8_t* bgr) {
  const unsigned w = row[2 * x] | (static_cast<unsigned>(row[2 * x + 1]) << 8);
  bgr[0] = widen5(w & 0x1F);
  bgr[1] = widen5((w >> 5) & 0x1F);
  bgr[2] = widen5((w >> 10) & 0x1F);
}

void readBgrx32(const std::uint8_t* row, std::int32_t x, std::uint8_t* bgr) {
  // The fourth byte of each pixel is skipped.
  std::memcpy(bgr, row + 4 * x, 3);
}

struct DepthReader {
  std::int32_t bitCount;
  PixelReader read;
};

constexpr DepthReader readers[] = {{24, readBgr24}, {16, readRgb555}, {32, readBgrx32}};

PixelReader readerFor(std::int32_t bitCount) {
  for (const auto& r : readers) {
    if (r.bitCount == bitCount) {
      return r.read;
    }
  }
  return nullptr;
}

} // namespace

bool drawableBitCount(std::int32_t bitCount) {
  return readerFor(bitCount) != nullptr;
}

Surface::Surface(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3) {}

bool Surface::stretch(const Rect& dest, const DibImage& image) {
  const PixelReader read = readerFor(image.bitCount);
  const std::int32_t srcHeight = image.height < 0 ? -image.height : image.height;
  if (read == nullptr || image.bits == nullptr || image.width <= 0 || srcHeight <= 0) {
    return false;
  }
  // An empty destination counts as success, but draws nothing and leaves serial_ alone.
  if (dest.width <= 0 || dest.height <= 0) {
    return true;
  }
  // The far edges in 64 bits: a caller's destination may reach beyond what an int32_t holds.
  const std::int32_t x0 = std::max(dest.x, 0);
  const auto x1 =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{dest.x} + dest.width, width_));
  const std::int32_t y0 = std::max(dest.y, 0);
  const auto y1 = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{dest.y} + dest.height, height_));
  const std::size_t stride =
      image.stride != 0 ? image.stride : dibStride(image.width, image.bitCount);
  // The source column of each visible column is the same in every row, so it is worked out once.
  // Stretching 320 columns to 640 maps offset 101 to column 50.
  std::vector<std::int32_t> columnOf(static_cast<std::size_t>(std::max(x1 - x0, 0)));
  for (std::int32_t x = x0; x < x1; ++x) {
    columnOf[static_cast<std::size_t>(x - x0)] =
        static_cast<std::int32_t>((std::int64_t{x} - dest.x) * image.width / dest.width);
  }
  {
    std::lock_guard lock(mutex_);
    for (std::int32_t y = y0; y < y1; ++y) {
      const auto sy =
          static_cast<std::int32_t>((std::int64_t{y} - dest.y) * srcHeight / dest.height);
      // sy counts from the top of the picture; a bottom-up bitmap of 240 rows keeps row 0 at
      // memory row 239.
      const std::int32_t memoryRow = image.height > 0 ? srcHeight - 1 - sy : sy;
      const std::uint8_t* row = image.bits + static_cast<std::size_t>(memoryRow) * stride;
      std::uint8_t* out =
          pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x0)) *
                               3;
      for (const std::int32_t sx : columnOf) {
        read(row, sx, out);
        out += 3;
      }
    }
  }
  // Raised after the pixels are written, so whoever sees the new number can already copy the new
  // picture.
  serial_.fetch_add(1);
  return true;
}

std::size_t Surface::copyOut(std::span<std::uint8_t> destination) const {
  if (destination.size() < pixels_.size()) {
    return 0;
  }
  std::lock_guard lock(mutex_);
  std::memcpy(destination.data(), pixels_.data(), pixels_.size());
  return pixels_.size();
}

} // namespace korrin::platform
