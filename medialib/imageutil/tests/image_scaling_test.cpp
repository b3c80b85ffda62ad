/*
 * Checks the magnify, minify, down-sample and resize functions on small images, many with results
 * worked out by hand. A pixel is one grey byte or three colour bytes, and rows follow each other
 * without padding. The magnify and minify tables share one case struct, and the size of its
 * expected image is also the expected answer. ResizeImage takes height before width, while the
 * other functions take width first, so its argument order needs care. Destinations filled with
 * 0xAA show whether a refused call wrote anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A source image of `width` x `height` pixels, grey or 24-bit by `flag24`, and the image that
/// magnifying or minifying it must give.
struct ScalingCase {
  const char* name;
  int width, height, flag24;
  Bytes source;
  Bytes expected;
};

void PrintTo(const ScalingCase& c, std::ostream* os) {
  *os << c.name;
}

class Magnify : public testing::TestWithParam<ScalingCase> {};

TEST_P(Magnify, GivesTheInterpolatedImage) {
  const auto& c = GetParam();
  Bytes dst(c.expected.size(), 0xAA);
  EXPECT_EQ(ImageMagnify(c.source.data(), c.width, c.height, dst.data(), c.flag24),
            static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(dst, c.expected);
}

// In "greyRow" the midpoint of 0 and 80, with 160 next, is (0 + 480 - 160 + 4) / 8 = 40; that of
// 160 and 240, with 240 repeated, is 1684 / 8 = 210. In "clamped" the first midpoint is -251 / 8,
// which gives 0, and the second 1279 / 8 = 159. In "overshoot" the first is 2299 / 8 = 287, which
// gives 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, Magnify,
    testing::Values(
        // Midpoints (3 p0 + 6 p1 - p2 + 4) / 8; the last two columns repeat the last pixel as p2
        // (and p1); one row high: row 1 copies row 0.
        ScalingCase{"greyRow",
                    4,
                    1,
                    0,
                    {0, 80, 160, 240},
                    {0, 40, 80, 120, 160, 210, 240, 240, 0, 40, 80, 120, 160, 210, 240, 240}},
        // A negative midpoint gives 0, an overshoot 255.
        ScalingCase{
            "clamped", 3, 1, 0, {0, 0, 255}, {0, 0, 0, 159, 255, 255, 0, 0, 0, 159, 255, 255}},
        ScalingCase{"overshoot",
                    3,
                    1,
                    0,
                    {255, 255, 0},
                    {255, 255, 255, 96, 0, 0, 255, 255, 255, 96, 0, 0}},
        // Odd rows 1 .. 2h - 5 interpolate; rows 2h - 3 and 2h - 1 copy the rows above.
        ScalingCase{"greyColumn",
                    1,
                    4,
                    0,
                    {0, 80, 160, 240},
                    {0, 0, 40, 40, 80, 80, 120, 120, 160, 160, 160, 160, 240, 240, 240, 240}},
        ScalingCase{"twoRows", 1, 2, 0, {10, 20}, {10, 10, 10, 10, 20, 20, 20, 20}},
        // 24-bit: per colour byte; the midpoint before the last pixel is (3 p0 + 5 p1 + 4) / 8.
        ScalingCase{"colourRow", 2, 1, 1, {10, 20, 30, 50, 60, 70}, {10, 20, 30, 35, 45, 55,
                                                                     50, 60, 70, 50, 60, 70,
                                                                     10, 20, 30, 35, 45, 55,
                                                                     50, 60, 70, 50, 60, 70}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Magnify, ThreeByThreeInterpolatesTheFirstOddRow) {
  // Each source row has a single value, so only the interpolation between rows can change
  // anything.
  const Bytes src = {0, 0, 0, 80, 80, 80, 160, 160, 160};
  Bytes dst(36);
  ASSERT_EQ(ImageMagnify(src.data(), 3, 3, dst.data(), 0), 36);
  // Output rows are 6 bytes long, so row 1 starts at byte 6. Its value is (3 x 0 + 6 x 80 - 160 +
  // 4) / 8 = 40.
  const Bytes row1(dst.begin() + 6, dst.begin() + 12);
  EXPECT_EQ(row1, Bytes(6, 40));
  EXPECT_EQ(Bytes(dst.begin() + 18, dst.begin() + 24), Bytes(6, 80)) << "row 3 copies row 2";
  EXPECT_EQ(Bytes(dst.begin() + 30, dst.begin() + 36), Bytes(6, 160)) << "row 5 copies row 4";
}

TEST(Magnify, MagnifyImageIsTheColourFlavour) {
  Bytes src(36); // 4 x 3 pixels
  for (std::size_t i = 0; i < src.size(); ++i) {
    src[i] = static_cast<std::uint8_t>(i * 37);
  }
  Bytes a(src.size() * 4);
  Bytes b(src.size() * 4);
  // 4 x 3 pixels of 3 bytes are 36 bytes; doubling both sides makes that 144.
  EXPECT_EQ(MIPTMagnifyImage(src.data(), 4, 3, a.data()), 144);
  // A flag of 7 selects colour just as 1 does.
  EXPECT_EQ(ImageMagnify(src.data(), 4, 3, b.data(), 7), 144);
  EXPECT_EQ(a, b);
}

TEST(Magnify, BadSizesWriteNothing) {
  Bytes src(16, 1);
  Bytes dst(16, 0xAA);
  EXPECT_EQ(ImageMagnify(src.data(), 0, 4, dst.data(), 0), 0);
  EXPECT_EQ(ImageMagnify(src.data(), 4, -1, dst.data(), 1), 0);
  // The result would need 4 x 3 x 900,000,000 bytes, more than a 32-bit answer can hold.
  EXPECT_EQ(ImageMagnify(src.data(), 30000, 30000, dst.data(), 1), 0);
  // The product of two negative sides is positive, so a check of the product alone would let this
  // call through.
  EXPECT_EQ(MIPTMagnifyImage(src.data(), -2, -2, dst.data()), 0);
  EXPECT_EQ(dst, Bytes(16, 0xAA));
}

class Minify : public testing::TestWithParam<ScalingCase> {};

TEST_P(Minify, AveragesEachBlockDividingFirst) {
  const auto& c = GetParam();
  // The four spare bytes catch a write past the end of the smaller image.
  Bytes dst(c.expected.size() + 4, 0xAA);
  EXPECT_EQ(ImageMinify(c.source.data(), c.width, c.height, dst.data(), c.flag24),
            static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(Bytes(dst.begin(), dst.end() - 4), c.expected);
  EXPECT_EQ(Bytes(dst.end() - 4, dst.end()), Bytes(4, 0xAA)) << "written past the output";
}

// Each byte is divided by 4 before adding: 255 / 4 is 63, and four of those make 252, not 255. In
// "greyBlocks" the left block 0, 4, 8, 12 gives 0 + 1 + 2 + 3 = 6. In "colour" the 3s vanish,
// since 3 / 4 is 0. In "tooNarrow" half of width 1 is 0, so the image is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Minify,
    testing::Values(ScalingCase{"white", 2, 2, 0, {255, 255, 255, 255}, {252}},
                    ScalingCase{"greyBlocks", 4, 2, 0, {0, 4, 8, 12, 8, 12, 16, 20}, {6, 14}},
                    ScalingCase{"colour", 2, 2, 1, {3, 4, 8, 3, 4, 8, 3, 4, 8, 3, 4, 8}, {0, 4, 8}},
                    // Odd sizes: the last column and row are left out.
                    ScalingCase{"oddSizes", 3, 3, 0, {4, 4, 99, 4, 4, 99, 99, 99, 99}, {4}},
                    ScalingCase{"tooNarrow", 1, 5, 0, {1, 2, 3, 4, 5}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Minify, BadSizesWriteNothing) {
  Bytes src(16, 1);
  Bytes dst(16, 0xAA);
  EXPECT_EQ(ImageMinify(src.data(), -4, 4, dst.data(), 0), 0);
  EXPECT_EQ(ImageMinify(src.data(), 4, 0, dst.data(), 1), 0);
  EXPECT_EQ(dst, Bytes(16, 0xAA));
}

TEST(DownSample, KeepsEverySecondPixelOfEverySecondRow) {
  // 4 x 3 pixels, each pixel's bytes (10 r + c, 100 + c, 200 + r).
  Bytes src;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The bytes encode the row and the column, so a pixel taken from the wrong place shows up.
      src.insert(src.end(),
                 {static_cast<std::uint8_t>(10 * r + c), static_cast<std::uint8_t>(100 + c),
                  static_cast<std::uint8_t>(200 + r)});
    }
  }
  Bytes dst(7, 0xAA);
  // The answer is a quarter of the source length, 36 / 4 = 9, although only two pixels, 6 bytes,
  // are written. Columns 0 and 2 of row 0 are kept, and the odd last row is dropped.
  EXPECT_EQ(MIPTDownSampleImage(src.data(), static_cast<int32_t>(src.size()), 4, 3, dst.data()), 9);
  EXPECT_EQ(dst, (Bytes{0, 100, 200, 2, 102, 200, 0xAA}));
}

TEST(DownSample, AShortSourceIsNotRead) {
  Bytes src(12, 1);
  Bytes dst(3, 0xAA);
  // 4 x 4 pixels need 48 bytes and the source has 12. Nothing is written, yet the answer is still
  // 12 / 4 = 3.
  EXPECT_EQ(MIPTDownSampleImage(src.data(), 12, 4, 4, dst.data()), 3);
  // The division truncates towards zero: -13 / 4 is -3, where a right shift would give -4.
  EXPECT_EQ(MIPTDownSampleImage(src.data(), -13, 2, 2, dst.data()), -3);
  EXPECT_EQ(dst, Bytes(3, 0xAA));
}

// The first byte depends on the column, the second on the row and the third on both, so swapped or
// shifted pixels differ. Values wrap at 256: column 6 gives 300 - 256 = 44.
Bytes gradient(int width, int height) {
  Bytes image;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      image.insert(image.end(),
                   {static_cast<std::uint8_t>(c * 50), static_cast<std::uint8_t>(r * 60),
                    static_cast<std::uint8_t>((r * 7 + c * 13) % 256)});
    }
  }
  return image;
}

TEST(Resize, SameSizeIsAnExactCopy) {
  const Bytes src = gradient(5, 3);
  Bytes dst(src.size());
  EXPECT_EQ(ResizeImage(src.data(), 3, 5, dst.data(), 3, 5, 0), 45);
  EXPECT_EQ(dst, src);
}

TEST(Resize, DoublingInterpolatesAndTruncates) {
  // A row 0, 50 (blue) becomes 0, 16.67, 33.33, 50: truncated 0, 16, 33, 50.
  const Bytes src = gradient(2, 1);
  Bytes dst(24, 0xAA); // 4 x 2 pixels
  // The ends of the row line up, so one step is (2 - 1) / (4 - 1) = 1/3 of a source pixel, or 50 /
  // 3 in blue.
  EXPECT_EQ(ResizeImage(src.data(), 1, 2, dst.data(), 2, 4, 99), 24);
  const Bytes blue = {dst[0], dst[3], dst[6], dst[9]};
  EXPECT_EQ(blue, (Bytes{0, 16, 33, 50}));
  // One source row: both destination rows are that row.
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 12), Bytes(dst.begin() + 12, dst.end()));
}

/// The three bytes of pixel (row, column) of a 24-bit image.
Bytes pixelAt(const Bytes& image, std::size_t width, std::size_t row, std::size_t column) {
  // For example, row 10, column 12 at width 13 is pixel 142, so its bytes start at 426.
  const auto at = static_cast<std::ptrdiff_t>(3 * (row * width + column));
  return Bytes(image.begin() + at, image.begin() + at + 3);
}

TEST(Resize, TheCornersAreTheSourceCorners) {
  const Bytes src = gradient(7, 5);
  Bytes dst(429); // 13 x 11 pixels
  ASSERT_EQ(ResizeImage(src.data(), 5, 7, dst.data(), 11, 13, 0), 429);
  EXPECT_EQ(pixelAt(dst, 13, 0, 0), pixelAt(src, 7, 0, 0));
  // The last index maps to the last index: column 12 x 6 / 12 = 6 and row 10 x 4 / 10 = 4.
  EXPECT_EQ(pixelAt(dst, 13, 10, 12), pixelAt(src, 7, 4, 6));
  EXPECT_EQ(pixelAt(dst, 13, 10, 0), pixelAt(src, 7, 4, 0));
}

// Width comes first here, while ResizeImage takes height first; the test body swaps them.
struct ResizeSizeCase {
  int sourceWidth, sourceHeight, width, height;
};

// These cases have no name field, so the sizes themselves identify a failing one, as in
// 320x240to160x120.
void PrintTo(const ResizeSizeCase& c, std::ostream* os) {
  *os << c.sourceWidth << "x" << c.sourceHeight << "to" << c.width << "x" << c.height;
}

class ResizeSizes : public testing::TestWithParam<ResizeSizeCase> {};

// Shrinking, growing, odd ratios and sides of 1: all within the buffers (the sanitiser build
// checks every read and write).
TEST_P(ResizeSizes, StaysInsideTheBuffers) {
  const auto& c = GetParam();
  const Bytes src = gradient(c.sourceWidth, c.sourceHeight);
  // Exactly the size of the result, so even one byte written too far is outside the buffer and a
  // sanitiser can report it.
  Bytes dst(3 * static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height), 0xAA);
  EXPECT_EQ(
      ResizeImage(src.data(), c.sourceHeight, c.sourceWidth, dst.data(), c.height, c.width, 0),
      3 * c.width * c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeSizes,
                         testing::Values(ResizeSizeCase{320, 240, 160, 120},
                                         ResizeSizeCase{160, 120, 320, 240},
                                         ResizeSizeCase{97, 33, 1000, 7},
                                         ResizeSizeCase{1000, 3, 37, 999},
                                         ResizeSizeCase{5, 5, 1, 1}, ResizeSizeCase{5, 5, 1, 9},
                                         ResizeSizeCase{1, 1, 4, 4}, ResizeSizeCase{1, 7, 3, 1}));

// The ratio (source side - 1) / (destination side - 1) has no value for a destination side of 1,
// so that side uses index 0.
TEST(Resize, ADestinationSideOfOneTakesTheFirstRowOrColumn) {
  const Bytes src = gradient(4, 4);
  Bytes column(12); // 1 x 4 pixels
  ASSERT_EQ(ResizeImage(src.data(), 4, 4, column.data(), 4, 1, 0), 12);
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(pixelAt(column, 1, r, 0), pixelAt(src, 4, r, 0)) << r;
  }
}

TEST(Resize, BadSizesWriteNothing) {
  const Bytes src = gradient(2, 2);
  Bytes dst(12, 0xAA);
  // The three calls spoil the destination height, the source height and the destination width in
  // turn.
  EXPECT_EQ(ResizeImage(src.data(), 2, 2, dst.data(), 0, 2, 0), 0);
  EXPECT_EQ(ResizeImage(src.data(), -2, 2, dst.data(), 2, 2, 0), 0);
  EXPECT_EQ(ResizeImage(src.data(), 2, 2, dst.data(), 2, -1, 0), 0);
  EXPECT_EQ(dst, Bytes(12, 0xAA));
}

} // namespace
