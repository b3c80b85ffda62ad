#include "motion/frame_sampler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "motion/vector_clones.h"

namespace vantelo::motion {
namespace {

std::size_t area(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Every how many pixels a picture of this width is read to come near the sampled width.
std::int32_t stepFor(std::int32_t width) {
  return std::max(width / SampledWidth, 1);
}

// Reads every step-th byte of every step-th row of a plane whose pixels are `pixelBytes` apart.
// A camera's frame is rarely in the cache, and the rows read are far apart: the next one is
// asked for while this one is read, so that its lines arrive meanwhile.
void pickPlane(const std::uint8_t* plane, std::size_t rowBytes, std::int32_t pixelBytes,
               std::int32_t step, GreyImage& out) {
  constexpr std::size_t kLineBytes = 64;
  const auto stride = static_cast<std::size_t>(step) * static_cast<std::size_t>(pixelBytes);
  const std::size_t span = stride * static_cast<std::size_t>(std::max(out.width - 1, 0)) + 1;
  std::uint8_t* target = out.pixels.data();
  for (std::int32_t y = 0; y < out.height; ++y) {
    const std::uint8_t* source = plane + static_cast<std::size_t>(y * step) * rowBytes;
    if (y + 1 < out.height) {
      const std::uint8_t* next = source + static_cast<std::size_t>(step) * rowBytes;
      for (std::size_t offset = 0; offset < span; offset += kLineBytes) {
        __builtin_prefetch(next + offset);
      }
    }
    for (std::int32_t x = 0; x < out.width; ++x) {
      *target++ = source[static_cast<std::size_t>(x) * stride];
    }
  }
}

struct RawLayout {
  FrameFormat format;
  std::size_t (*bytesNeeded)(std::int32_t width, std::int32_t height);
  /// The last argument is room the sampling may keep between frames.
  void (*sample)(const Frame& frame, std::int32_t step, GreyImage& out,
                 std::vector<std::uint32_t>& scratch);
};

std::size_t yuyvBytes(std::int32_t width, std::int32_t height) {
  return area(width, height) * 2;
}
void sampleYuyv(const Frame& frame, std::int32_t step, GreyImage& out,
                std::vector<std::uint32_t>&) {
  pickPlane(frame.bytes.data(), static_cast<std::size_t>(frame.width) * 2, 2, step, out);
}

std::size_t nv12Bytes(std::int32_t width, std::int32_t height) {
  return area(width, height) + area((width + 1) / 2, (height + 1) / 2) * 2;
}
void sampleNv12(const Frame& frame, std::int32_t step, GreyImage& out,
                std::vector<std::uint32_t>&) {
  pickPlane(frame.bytes.data(), static_cast<std::size_t>(frame.width), 1, step, out);
}

std::size_t bitmapStride(std::int32_t width) {
  return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}
std::size_t bitmapBytes(std::int32_t width, std::int32_t height) {
  return bitmapStride(width) * static_cast<std::size_t>(height);
}
VANTELO_VECTOR_CLONES
void addBytes(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sums) {
  for (std::size_t i = 0; i < count; ++i) {
    sums[i] += bytes[i];
  }
}

// A box's luma is its blue, green and red sums weighed (the sum of the weights is the weight
// of the sums): each row of a box's band is added byte by byte into its columns' sums, a loop
// along the rows as the bitmap lies that runs on vectors, and the sums are weighed once a band.
void sampleBitmap(const Frame& frame, std::int32_t step, GreyImage& out,
                  std::vector<std::uint32_t>& columns) {
  const std::size_t stride = bitmapStride(frame.width);
  const auto boxWidth = static_cast<std::size_t>(step);
  const auto outWidth = static_cast<std::size_t>(out.width);
  const std::size_t bandBytes = 3 * boxWidth * outWidth;
  // The mean level of a box: a multiply by 2^40 / boxPixels (rounded up) instead of a division
  // per pixel, exact for every level sum below 256 x 2^40 / boxPixels, far above the largest.
  constexpr std::uint32_t kReciprocalShift = 40;
  const auto boxPixels = static_cast<std::uint64_t>(step) * static_cast<std::uint64_t>(step);
  const std::uint64_t reciprocal =
      ((std::uint64_t{1} << kReciprocalShift) + boxPixels - 1) / boxPixels;
  columns.resize(bandBytes);
  std::uint32_t* sums = columns.data();
  const auto rowOf = [&frame, stride](std::int32_t row) {
    return frame.bytes.data() + static_cast<std::size_t>(frame.height - 1 - row) * stride;
  };
  for (std::int32_t y = 0; y < out.height; ++y) {
    const std::uint8_t* first = rowOf(y * step);
    std::copy_n(first, bandBytes, sums);
    for (std::int32_t row = y * step + 1; row < (y + 1) * step; ++row) {
      addBytes(rowOf(row), bandBytes, sums);
    }
    std::uint8_t* target = &out.pixels[area(out.width, y)];
    for (std::size_t x = 0; x < outWidth; ++x) {
      const std::uint32_t* box = sums + 3 * boxWidth * x;
      std::uint32_t weight = 0;
      for (std::size_t column = 0; column < boxWidth; ++column, box += 3) {
        weight += 29U * box[0] + 150U * box[1] + 77U * box[2];
      }
      // 29 + 150 + 77 = 256: the weights' sum over 256 is the box's summed luma.
      target[x] = static_cast<std::uint8_t>(((weight >> 8U) * reciprocal) >> kReciprocalShift);
    }
  }
}

} // namespace

std::string_view sampleStatusText(SampleStatus status) {
  switch (status) {
  case SampleStatus::Ok:
    return "ok";
  case SampleStatus::BadSize:
    return "the frame is smaller than its size says";
  case SampleStatus::BadJpeg:
    return "the JPEG frame does not decode";
  }
  return "unknown";
}

SampleStatus FrameSampler::sample(const Frame& frame, GreyImage& out) {
  if (frame.format == FrameFormat::Mjpeg) {
    if (!jpeg_.decode(frame.bytes, thumbnail_)) {
      return SampleStatus::BadJpeg;
    }
    const std::int32_t step = stepFor(thumbnail_.width);
    out.resize(thumbnail_.width / step, thumbnail_.height / step);
    pickPlane(thumbnail_.pixels.data(), static_cast<std::size_t>(thumbnail_.width), 1, step, out);
    return SampleStatus::Ok;
  }
  static constexpr std::array<RawLayout, 3> kLayouts = {{
      {FrameFormat::Yuyv, yuyvBytes, sampleYuyv},
      {FrameFormat::Nv12, nv12Bytes, sampleNv12},
      {FrameFormat::Bgr24BottomUp, bitmapBytes, sampleBitmap},
  }};
  const auto* layout = std::ranges::find(kLayouts, frame.format, &RawLayout::format);
  if (layout == kLayouts.end() || frame.width <= 0 || frame.height <= 0 ||
      frame.bytes.size() < layout->bytesNeeded(frame.width, frame.height)) {
    return SampleStatus::BadSize;
  }
  const std::int32_t step = stepFor(frame.width);
  if (frame.height < step) {
    return SampleStatus::BadSize;
  }
  out.resize(frame.width / step, frame.height / step);
  layout->sample(frame, step, out, scratch_);
  return SampleStatus::Ok;
}

} // namespace vantelo::motion
