// The small grey picture from each frame format, against the luma it was made from.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

#include "motion/frame_sampler.h"
#include "platform/test_scene.h"

namespace vantelo::motion {
namespace {

using korrin::platform::findTestScene;
using korrin::platform::TestScene;

// Rows run from the top without padding, so pixel (x, y) is at y * width + x.
struct Source {
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint8_t> luma;
};

// The scene and the seed are fixed, so the formats in a test are encoded from the same luma and
// can be held to the same expected pixels.
Source sceneLuma(std::int32_t width, std::int32_t height) {
  const TestScene scene(*findTestScene("object-medium"), width, height, 7);
  Source source{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  EXPECT_TRUE(scene.renderLuma(0, TestScene::FirstCrossing + 2.0, source.luma));
  return source;
}

std::uint8_t lumaAt(const Source& source, std::int32_t x, std::int32_t y) {
  return source.luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) +
                     static_cast<std::size_t>(x)];
}

// Luma sits in the even bytes; the odd ones are chroma, left at the neutral 128. A sampler that
// read the wrong byte would see a flat 128.
std::vector<std::uint8_t> asYuyv(const Source& source) {
  std::vector<std::uint8_t> frame(source.luma.size() * 2, 128);
  for (std::size_t i = 0; i < source.luma.size(); ++i) {
    frame[2 * i] = source.luma[i];
  }
  return frame;
}

// The luma plane comes first, then half as many bytes of neutral chroma: 921600 + 460800 for 1280
// x 720.
std::vector<std::uint8_t> asNv12(const Source& source) {
  std::vector<std::uint8_t> frame(source.luma.size() * 3 / 2, 128);
  std::copy(source.luma.begin(), source.luma.end(), frame.begin());
  return frame;
}

std::vector<std::uint8_t> asBitmap(const Source& source) {
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  // At 1280 or 320 pixels no padding arises.
  const std::size_t stride = (static_cast<std::size_t>(source.width) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> frame(stride * static_cast<std::size_t>(source.height));
  for (std::int32_t y = 0; y < source.height; ++y) {
    // The top row of the source goes last, as the format is bottom-up.
    std::uint8_t* row = &frame[static_cast<std::size_t>(source.height - 1 - y) * stride];
    for (std::int32_t x = 0; x < source.width; ++x) {
      // Equal blue, green and red make a grey whose luma is the source value, so the sampled mean
      // can be compared exactly.
      std::fill_n(row + static_cast<std::ptrdiff_t>(x) * 3, 3, lumaAt(source, x, y));
    }
  }
  return frame;
}

std::vector<std::uint8_t> asJpeg(const Source& source) {
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With a null buffer and no flags TurboJPEG allocates the output itself, so it has to go back
  // through `tjFree` once copied.
  EXPECT_EQ(tjCompress2(encoder, source.luma.data(), source.width, source.width, source.height,
                        TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 90, 0),
            0);
  std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

// Each pixel of the sampled picture stands for a box of the frame: it is the box's top-left
// pixel (YUYV, NV12), its mean (bitmaps) or near it (JPEG at an eighth).
enum class Reading { Pick, Mean, NearMean };

struct FormatCase {
  FrameFormat format;
  std::vector<std::uint8_t> (*encode)(const Source&);
  Reading reading;
};

// The tests take their encoders from this table. The size test looks its formats up here without
// checking for a miss, so a format used there needs an entry.
const FormatCase kFormats[] = {
    {FrameFormat::Yuyv, asYuyv, Reading::Pick},
    {FrameFormat::Nv12, asNv12, Reading::Pick},
    {FrameFormat::Bgr24BottomUp, asBitmap, Reading::Mean},
    {FrameFormat::Mjpeg, asJpeg, Reading::NearMean},
};

// The box must lie inside the picture. The division rounds down: a sum of 6399 over 64 pixels
// gives 99. Bitmaps are allowed no deviation, so the sampler has to round the same way.
int boxMean(const Source& source, std::int32_t left, std::int32_t top, std::int32_t side) {
  int sum = 0;
  for (std::int32_t y = top; y < top + side; ++y) {
    for (std::int32_t x = left; x < left + side; ++x) {
      sum += lumaAt(source, x, y);
    }
  }
  return sum / (side * side);
}

// 1280 / 160 = 8, so sampled pixel (x, y) stands for the 8 x 8 box at (8x, 8y), and the last one,
// (159, 89), ends exactly at the frame's corner.
TEST(FrameSampler, EveryFormatGivesThePictureAt160Wide) {
  const Source source = sceneLuma(1280, 720);
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(static_cast<int>(format.format));
    const std::vector<std::uint8_t> bytes = format.encode(source);
    FrameSampler sampler;
    GreyImage picture;
    ASSERT_EQ(sampler.sample({format.format, source.width, source.height, bytes}, picture),
              SampleStatus::Ok);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 90);
    // Only the largest deviation is kept, which gives one verdict per format instead of 14400.
    int worst = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
      for (std::int32_t x = 0; x < picture.width; ++x) {
        const int expected = format.reading == Reading::Pick ? lumaAt(source, 8 * x, 8 * y)
                                                             : boxMean(source, 8 * x, 8 * y, 8);
        const int got =
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                           static_cast<std::size_t>(x)];
        worst = std::max(worst, std::abs(got - expected));
      }
    }
    // JPEG is lossy, hence a tolerance of 4 grey levels; the other formats must match exactly.
    EXPECT_LE(worst, format.reading == Reading::NearMean ? 4 : 0);
  }
}

TEST(FrameSampler, SizesComeNear160) {
  // The expected widths are whole fractions of the frame's: 1920 / 12 and 640 / 4 give 160, while
  // 176 stays because halving it would give 88. For JPEG, an eighth of 1920 is 240, where another
  // halving would give 120; an eighth of 3840 is 480, and a third of that is 160.
  const struct {
    FrameFormat format;
    std::int32_t width, height, sampledWidth, sampledHeight;
  } kCases[] = {
      {FrameFormat::Yuyv, 1920, 1080, 160, 90},  {FrameFormat::Nv12, 640, 480, 160, 120},
      {FrameFormat::Yuyv, 176, 144, 176, 144},   {FrameFormat::Mjpeg, 1920, 1080, 240, 135},
      {FrameFormat::Mjpeg, 3840, 2160, 160, 90},
  };
  for (const auto& test : kCases) {
    const Source source = sceneLuma(test.width, test.height);
    const FormatCase& format =
        *std::find_if(std::begin(kFormats), std::end(kFormats),
                      [&](const auto& f) { return f.format == test.format; });
    const std::vector<std::uint8_t> bytes = format.encode(source);
    FrameSampler sampler;
    GreyImage picture;
    ASSERT_EQ(sampler.sample({test.format, test.width, test.height, bytes}, picture),
              SampleStatus::Ok);
    EXPECT_EQ(picture.width, test.sampledWidth) << test.width;
    EXPECT_EQ(picture.height, test.sampledHeight) << test.width;
  }
}

// One sampler and one picture serve all the calls, so each refusal must also hold after earlier
// ones.
TEST(FrameSampler, RefusesFramesShorterThanTheirSizeAndBrokenJpeg) {
  const Source source = sceneLuma(320, 240);
  FrameSampler sampler;
  GreyImage picture;
  for (const FormatCase& format : kFormats) {
    std::vector<std::uint8_t> bytes = format.encode(source);
    const SampleStatus expected =
        format.format == FrameFormat::Mjpeg ? SampleStatus::BadJpeg : SampleStatus::BadSize;
    // A truncated JPEG decodes with a warning: its lower part would be grey, so it is refused.
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(sampler.sample({format.format, 320, 240, bytes}, picture), expected);
    EXPECT_EQ(sampler.sample({format.format, 320, 240, {}}, picture), expected);
  }
  // This buffer is long enough for 320 x 240, so only the zero or negative width can be the reason
  // for refusal.
  const std::vector<std::uint8_t> bytes = asYuyv(source);
  EXPECT_EQ(sampler.sample({FrameFormat::Yuyv, 0, 240, bytes}, picture), SampleStatus::BadSize);
  EXPECT_EQ(sampler.sample({FrameFormat::Yuyv, -320, 240, bytes}, picture), SampleStatus::BadSize);
  // Repeated 0x5a bytes lack the marker a JPEG starts with, unlike the truncated files above,
  // whose headers are real.
  const std::vector<std::uint8_t> noise(4096, 0x5a);
  EXPECT_EQ(sampler.sample({FrameFormat::Mjpeg, 320, 240, noise}, picture), SampleStatus::BadJpeg);
}

} // namespace
} // namespace vantelo::motion
