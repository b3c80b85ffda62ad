#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes frame(std::size_t width, std::size_t height, std::uint8_t luma, std::uint8_t v,
            std::uint8_t u) {
  const std::size_t planeSize = (width / 4) * (height / 4);
  Bytes f(width * height, luma);
  f.insert(f.end(), planeSize, v);
  f.insert(f.end(), planeSize, u);
  return f;
}

// The conversion step by step, including the in-place row reversal: the reference the fast path
// must match bit for bit. Pixels of a partial block at the right or bottom edge take the chroma of
// the nearest whole block; a frame narrower or lower than a block has no chroma and stays grey.
Bytes reference(const Bytes& src, std::size_t w, std::size_t h) {
  Bytes out(3 * w * h);
  const std::size_t blockColumns = w / 4;
  const std::size_t blockRows = h / 4;
  const bool grey = blockColumns == 0 || blockRows == 0;
  const std::size_t planeSize = blockColumns * blockRows;
  auto clamp = [](int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); };
  for (std::size_t i = 0; i < h; ++i) {
    for (std::size_t j = 0; j < w; ++j) {
      const int y = src[i * w + j];
      const std::size_t k =
          grey ? 0
               : std::min(i / 4, blockRows - 1) * blockColumns + std::min(j / 4, blockColumns - 1);
      const int dv = grey ? 0 : 2 * src[w * h + k] - 256;
      const int du = grey ? 0 : 2 * src[w * h + planeSize + k] - 256;
      const int duDiv8 = du >= 0 ? du / 8 : -((-du + 7) / 8);
      auto* p = &out[3 * (i * w + j)];
      p[0] = clamp(y + du);
      p[1] = clamp(y - dv / 6 - duDiv8);
      p[2] = clamp(y + dv);
    }
  }
  const auto row = [&out, w](std::size_t i) {
    return out.begin() + static_cast<std::ptrdiff_t>(3 * w * i);
  };
  for (std::size_t i = 0; i < h / 2; ++i) {
    std::swap_ranges(row(i), row(i + 1), row(h - 1 - i));
  }
  return out;
}

struct UniformCase {
  const char* name;
  std::uint8_t luma, v, u;
  std::uint8_t blue, green, red;
};

void PrintTo(const UniformCase& c, std::ostream* os) {
  *os << c.name;
}

class Yvu9Uniform : public testing::TestWithParam<UniformCase> {};

TEST_P(Yvu9Uniform, GivesTheSpecifiedPixelEverywhere) {
  const auto& c = GetParam();
  const Bytes src = frame(8, 8, c.luma, c.v, c.u);
  Bytes dst(192, 0xAA);
  EXPECT_EQ(MIPTYVU9To24(src.data(), 8, 8, dst.data()), 192);
  for (std::size_t p = 0; p < 64; ++p) {
    ASSERT_EQ(dst[3 * p], c.blue) << p;
    ASSERT_EQ(dst[3 * p + 1], c.green) << p;
    ASSERT_EQ(dst[3 * p + 2], c.red) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Yvu9Uniform,
    testing::Values(UniformCase{"neutral", 100, 128, 128, 100, 100, 100},
                    UniformCase{"blueClamped", 100, 128, 255, 255, 69, 100},
                    UniformCase{"redClamped", 100, 255, 128, 100, 58, 255},
                    UniformCase{"lowChroma", 200, 0, 0, 0, 255, 0},
                    // dv = -2: q6 truncates to 0; du = -2: rounded down to -1, so green 51.
                    UniformCase{"roundingDiffers", 50, 127, 127, 48, 51, 48},
                    // dv = -14 gives q6 -2; du = -18 gives -3 (rounded down, not -2).
                    UniformCase{"negativeDivisions", 60, 121, 119, 42, 65, 46}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Yvu9, FirstLumaRowBecomesLastOutputRow) {
  Bytes src = frame(4, 4, 0, 128, 128);
  std::fill_n(src.begin(), 4, std::uint8_t{77});
  Bytes dst(48);
  ASSERT_EQ(MIPTYVU9To24(src.data(), 4, 4, dst.data()), 48);
  for (std::size_t b = 0; b < 36; ++b) {
    ASSERT_EQ(dst[b], 0) << b;
  }
  for (std::size_t b = 36; b < 48; ++b) {
    ASSERT_EQ(dst[b], 77) << b;
  }
}

struct SizeCase {
  int width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class Yvu9Sizes : public testing::TestWithParam<SizeCase> {};

TEST_P(Yvu9Sizes, MatchesTheStepByStepReference) {
  const auto [w, h] = GetParam();
  const auto width = static_cast<std::size_t>(w);
  const auto height = static_cast<std::size_t>(h);
  std::mt19937 rng(static_cast<unsigned>(w * 1000 + h));
  Bytes src(width * height + 2 * (width / 4) * (height / 4));
  for (auto& b : src) {
    b = static_cast<std::uint8_t>(rng());
  }
  // Bytes past the output must stay as they are.
  constexpr std::size_t kGuard = 64;
  Bytes dst(3 * width * height + kGuard, 0xAA);
  ASSERT_EQ(MIPTYVU9To24(src.data(), w, h, dst.data()), 3 * w * h);
  Bytes expected = reference(src, width, height);
  expected.resize(dst.size(), 0xAA);
  EXPECT_EQ(dst, expected);
}

// Whole frames, widths that end in every phase of the wide steps, partial blocks at the right and
// the bottom, and frames without chroma.
INSTANTIATE_TEST_SUITE_P(Cases, Yvu9Sizes,
                         testing::Values(SizeCase{4, 4}, SizeCase{8, 4}, SizeCase{160, 120},
                                         SizeCase{320, 240}, SizeCase{1028, 8}, SizeCase{12, 8},
                                         SizeCase{20, 4}, SizeCase{28, 12}, SizeCase{36, 4},
                                         SizeCase{60, 8}, SizeCase{68, 4}, SizeCase{252, 4},
                                         SizeCase{260, 8}, SizeCase{5, 5}, SizeCase{6, 5},
                                         SizeCase{7, 9}, SizeCase{17, 6}, SizeCase{33, 7},
                                         SizeCase{71, 11}, SizeCase{258, 5}, SizeCase{321, 243},
                                         SizeCase{1, 1}, SizeCase{3, 7}, SizeCase{67, 3},
                                         SizeCase{2, 64}));

TEST(Yvu9, SizesThatAreNotMultiplesOfFourStayInTheBuffers) {
  // 6 x 5: one whole block; the partial blocks take its chroma.
  Bytes src = frame(6, 5, 100, 128, 255);
  Bytes dst(90);
  ASSERT_EQ(MIPTYVU9To24(src.data(), 6, 5, dst.data()), 90);
  for (std::size_t p = 0; p < 30; ++p) {
    ASSERT_EQ(dst[3 * p], 255) << p;
    ASSERT_EQ(dst[3 * p + 1], 69) << p;
  }
  // Narrower than a block: no chroma planes at all, so grey.
  Bytes thin(21, 90);
  Bytes out(63);
  ASSERT_EQ(MIPTYVU9To24(thin.data(), 3, 7, out.data()), 63);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 90; }));
}

TEST(Yvu9, BadSizesWriteNothing) {
  Bytes src(64, 1);
  Bytes dst(16, 0xAA);
  EXPECT_EQ(MIPTYVU9To24(src.data(), 0, 4, dst.data()), 0);
  EXPECT_EQ(MIPTYVU9To24(src.data(), -4, -4, dst.data()), 0);
  EXPECT_EQ(MIPTYVU9To24(src.data(), 4, -4, dst.data()), 0);
  EXPECT_EQ(MIPTYVU9To24(src.data(), 65536, 65536, dst.data()), 0);
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

} // namespace
