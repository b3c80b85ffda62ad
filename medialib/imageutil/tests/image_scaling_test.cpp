#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MagnifyCase {
  const char* name;
  int width, height, flag24;
  Bytes source;
  Bytes expected;
};

void PrintTo(const MagnifyCase& c, std::ostream* os) {
  *os << c.name;
}

class Magnify : public testing::TestWithParam<MagnifyCase> {};

TEST_P(Magnify, GivesTheInterpolatedImage) {
  const auto& c = GetParam();
  Bytes dst(c.expected.size(), 0xAA);
  EXPECT_EQ(ImageMagnify(c.source.data(), c.width, c.height, dst.data(), c.flag24),
            static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(dst, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Magnify,
    testing::Values(
        // Midpoints (3 p0 + 6 p1 - p2 + 4) / 8; the last two columns repeat the last pixel as p2
        // (and p1); one row high: row 1 copies row 0.
        MagnifyCase{"greyRow",
                    4,
                    1,
                    0,
                    {0, 80, 160, 240},
                    {0, 40, 80, 120, 160, 210, 240, 240, 0, 40, 80, 120, 160, 210, 240, 240}},
        // A negative midpoint gives 0, an overshoot 255.
        MagnifyCase{
            "clamped", 3, 1, 0, {0, 0, 255}, {0, 0, 0, 159, 255, 255, 0, 0, 0, 159, 255, 255}},
        MagnifyCase{"overshoot",
                    3,
                    1,
                    0,
                    {255, 255, 0},
                    {255, 255, 255, 96, 0, 0, 255, 255, 255, 96, 0, 0}},
        // Odd rows 1 .. 2h - 5 interpolate; rows 2h - 3 and 2h - 1 copy the rows above.
        MagnifyCase{"greyColumn",
                    1,
                    4,
                    0,
                    {0, 80, 160, 240},
                    {0, 0, 40, 40, 80, 80, 120, 120, 160, 160, 160, 160, 240, 240, 240, 240}},
        MagnifyCase{"twoRows", 1, 2, 0, {10, 20}, {10, 10, 10, 10, 20, 20, 20, 20}},
        // 24-bit: per colour byte; the midpoint before the last pixel is (3 p0 + 5 p1 + 4) / 8.
        MagnifyCase{"colourRow", 2, 1, 1, {10, 20, 30, 50, 60, 70}, {10, 20, 30, 35, 45, 55,
                                                                     50, 60, 70, 50, 60, 70,
                                                                     10, 20, 30, 35, 45, 55,
                                                                     50, 60, 70, 50, 60, 70}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Magnify, ThreeByThreeInterpolatesTheFirstOddRow) {
  const Bytes src = {0, 0, 0, 80, 80, 80, 160, 160, 160};
  Bytes dst(36);
  ASSERT_EQ(ImageMagnify(src.data(), 3, 3, dst.data(), 0), 36);
  const Bytes row1(dst.begin() + 6, dst.begin() + 12);
  EXPECT_EQ(row1, Bytes(6, 40));
  EXPECT_EQ(Bytes(dst.begin() + 18, dst.begin() + 24), Bytes(6, 80)) << "row 3 copies row 2";
  EXPECT_EQ(Bytes(dst.begin() + 30, dst.begin() + 36), Bytes(6, 160)) << "row 5 copies row 4";
}

TEST(Magnify, MagnifyImageIsTheColourFlavour) {
  Bytes src(4 * 3 * 3);
  for (std::size_t i = 0; i < src.size(); ++i) {
    src[i] = static_cast<std::uint8_t>(i * 37);
  }
  Bytes a(src.size() * 4);
  Bytes b(src.size() * 4);
  EXPECT_EQ(MIPTMagnifyImage(src.data(), 4, 3, a.data()), 144);
  EXPECT_EQ(ImageMagnify(src.data(), 4, 3, b.data(), 7), 144);
  EXPECT_EQ(a, b);
}

TEST(Magnify, BadSizesWriteNothing) {
  Bytes src(16, 1);
  Bytes dst(16, 0xAA);
  EXPECT_EQ(ImageMagnify(src.data(), 0, 4, dst.data(), 0), 0);
  EXPECT_EQ(ImageMagnify(src.data(), 4, -1, dst.data(), 1), 0);
  EXPECT_EQ(ImageMagnify(src.data(), 30000, 30000, dst.data(), 1), 0);
  EXPECT_EQ(MIPTMagnifyImage(src.data(), -2, -2, dst.data()), 0);
  EXPECT_EQ(dst, Bytes(16, 0xAA));
}

struct MinifyCase {
  const char* name;
  int width, height, flag24;
  Bytes source;
  Bytes expected;
};

void PrintTo(const MinifyCase& c, std::ostream* os) {
  *os << c.name;
}

class Minify : public testing::TestWithParam<MinifyCase> {};

TEST_P(Minify, AveragesEachBlockDividingFirst) {
  const auto& c = GetParam();
  Bytes dst(c.expected.size() + 4, 0xAA);
  EXPECT_EQ(ImageMinify(c.source.data(), c.width, c.height, dst.data(), c.flag24),
            static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(Bytes(dst.begin(), dst.end() - 4), c.expected);
  EXPECT_EQ(Bytes(dst.end() - 4, dst.end()), Bytes(4, 0xAA)) << "written past the output";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Minify,
    testing::Values(MinifyCase{"white", 2, 2, 0, {255, 255, 255, 255}, {252}},
                    MinifyCase{"greyBlocks", 4, 2, 0, {0, 4, 8, 12, 8, 12, 16, 20}, {6, 14}},
                    MinifyCase{"colour", 2, 2, 1, {3, 4, 8, 3, 4, 8, 3, 4, 8, 3, 4, 8}, {0, 4, 8}},
                    // Odd sizes: the last column and row are left out.
                    MinifyCase{"oddSizes", 3, 3, 0, {4, 4, 99, 4, 4, 99, 99, 99, 99}, {4}},
                    MinifyCase{"tooNarrow", 1, 5, 0, {1, 2, 3, 4, 5}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Minify, BadSizesWriteNothing) {
  Bytes src(16, 1);
  Bytes dst(16, 0xAA);
  EXPECT_EQ(ImageMinify(src.data(), -4, 4, dst.data(), 0), 0);
  EXPECT_EQ(ImageMinify(src.data(), 4, 0, dst.data(), 1), 0);
  EXPECT_EQ(dst, Bytes(16, 0xAA));
}

} // namespace
