#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "convert/yuv.h"
#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// The header's arithmetic for one pixel, written out again: the fast paths must match it bit for
/// bit.
void referencePixel(int y, int u, int v, std::uint8_t* out) {
  const auto limit = [](int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); };
  const int l = ((149 * (y - 16)) >> 1) + 32;
  const int d = u - 128;
  const int e = v - 128;
  out[0] = limit((l + 129 * d) >> 6);
  out[1] = limit((l - 25 * d - 52 * e) >> 6);
  out[2] = limit((l + 102 * e) >> 6);
}

std::size_t half(std::size_t n) {
  return (n + 1) / 2;
}

/// Pixel (x, y) of the top-down source goes to row height - 1 - y of the output.
std::uint8_t* outputPixel(Bytes& out, std::size_t w, std::size_t h, std::size_t x, std::size_t y) {
  return &out[3 * ((h - 1 - y) * w + x)];
}

Bytes referenceYuyv(const Bytes& src, std::size_t w, std::size_t h) {
  Bytes out(3 * w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* group = &src[4 * (y * half(w) + x / 2)];
      referencePixel(group[2 * (x % 2)], group[1], group[3], outputPixel(out, w, h, x, y));
    }
  }
  return out;
}

Bytes referenceNv12(const Bytes& src, std::size_t w, std::size_t h) {
  Bytes out(3 * w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* uv = &src[w * h + 2 * ((y / 2) * half(w) + x / 2)];
      referencePixel(src[y * w + x], uv[0], uv[1], outputPixel(out, w, h, x, y));
    }
  }
  return out;
}

using korrin::convert::YuvCode;

struct Format {
  const char* name;
  std::size_t (*frameBytes)(std::size_t w, std::size_t h);
  Bytes (*reference)(const Bytes& src, std::size_t w, std::size_t h);
  int32_t (*convert)(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
  /// The same conversion with one row code named.
  std::size_t (*convertWith)(std::span<const std::uint8_t> source, std::size_t width,
                             std::size_t height, std::span<std::uint8_t> destination, YuvCode code);
};

const Format kYuyv{"YUYV", [](std::size_t w, std::size_t h) { return 4 * half(w) * h; },
                   referenceYuyv, MIPTYUYVTo24, korrin::convert::yuyvToBgr24};
const Format kNv12{"NV12",
                   [](std::size_t w, std::size_t h) { return w * h + 2 * half(w) * half(h); },
                   referenceNv12, MIPTNV12To24, korrin::convert::nv12ToBgr24};

/// Best is the export, which takes the widest code this machine has; the others are each kind of
/// row code called directly, so that the ones the export never picks here are checked too.
struct SizeCase {
  const Format* format;
  int width, height;
  YuvCode code;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  constexpr std::array<const char*, 5> kCodeNames{"export", "plain", "16-byte", "AVX2", "AVX-512"};
  *os << c.format->name << " " << c.width << "x" << c.height << " "
      << kCodeNames.at(static_cast<std::size_t>(c.code));
}

class YuvSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(YuvSizes, RandomFramesMatchTheReference) {
  const auto [format, w, h, code] = GetParam();
  if (!korrin::convert::yuvCodeRuns(code)) {
    GTEST_SKIP() << "this machine or build has no such row code";
  }
  const auto width = static_cast<std::size_t>(w);
  const auto height = static_cast<std::size_t>(h);
  std::mt19937 rng(static_cast<unsigned>(w * 1000 + h));
  Bytes src(format->frameBytes(width, height));
  for (auto& b : src) {
    b = static_cast<std::uint8_t>(rng());
  }
  // Bytes past the output must stay as they are.
  constexpr std::size_t kGuard = 64;
  Bytes dst(3 * width * height + kGuard, 0xAA);
  if (code == YuvCode::Best) {
    ASSERT_EQ(format->convert(src.data(), w, h, dst.data()), 3 * w * h);
  } else {
    ASSERT_EQ(format->convertWith(src, width, height, dst, code), 3 * width * height);
  }
  Bytes expected = format->reference(src, width, height);
  expected.resize(dst.size(), 0xAA);
  EXPECT_EQ(dst, expected);
}

// Odd sizes, widths that end in every phase of a 32-pixel step, widths whose last 64-pixel step
// overlaps the one before, and the camera sizes.
std::vector<SizeCase> sizeCases() {
  std::vector<SizeCase> cases;
  for (const Format* format : {&kYuyv, &kNv12}) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1},
                                                               {2, 2},
                                                               {3, 5},
                                                               {7, 3},
                                                               {31, 2},
                                                               {33, 9},
                                                               {47, 4},
                                                               {63, 7},
                                                               {65, 1},
                                                               {97, 3},
                                                               {127, 2},
                                                               {320, 240},
                                                               {1281, 3},
                                                               {1280, 720},
                                                               {1920, 1080}}) {
      for (const YuvCode code :
           {YuvCode::Best, YuvCode::Plain, YuvCode::Wide16, YuvCode::Avx2, YuvCode::Avx512}) {
        cases.push_back({format, w, h, code});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, YuvSizes, testing::ValuesIn(sizeCases()));

// The wide steps pick their stores by where the output lies: every offset from a cache line, and
// a row that ends inside a step, must give the same bytes.
TEST(Yuv, EveryOutputAddressGivesTheSameBytes) {
  constexpr std::size_t kWidth = 234;
  constexpr std::size_t kRow = 3 * kWidth;
  for (const Format* format : {&kYuyv, &kNv12}) {
    std::mt19937 rng(5);
    Bytes src(format->frameBytes(kWidth, 2));
    for (auto& b : src) {
      b = static_cast<std::uint8_t>(rng());
    }
    const Bytes expected = format->reference(src, kWidth, 2);
    for (const YuvCode code : {YuvCode::Wide16, YuvCode::Avx2, YuvCode::Avx512}) {
      if (!korrin::convert::yuvCodeRuns(code)) {
        continue;
      }
      for (std::size_t offset = 0; offset < 64; ++offset) {
        Bytes dst(2 * kRow + 128, 0xAA);
        const auto aligned =
            static_cast<std::size_t>((64 - reinterpret_cast<std::uintptr_t>(dst.data()) % 64) % 64);
        const std::span<std::uint8_t> out(dst.data() + aligned + offset, 2 * kRow);
        ASSERT_EQ(format->convertWith(src, kWidth, 2, out, code), 2 * kRow);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), expected.begin()))
            << format->name << " offset " << offset;
      }
    }
  }
}

// The integers are BT.601 in limited range: over the whole range of luma and chroma they stay
// within a level of the exact equations (luma 16..235 onto 0..255, chroma 16..240 around 128).
TEST(Yuv, StaysWithinALevelOfTheExactEquations) {
  const auto exact = [](double v) { return std::clamp(std::round(v), 0.0, 255.0); };
  Bytes yuyv;
  for (int y = 0; y < 256; y += 3) {
    for (int u = 0; u < 256; u += 5) {
      for (int v = 0; v < 256; v += 5) {
        yuyv.insert(yuyv.end(), {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u),
                                 static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(v)});
      }
    }
  }
  const auto pairs = static_cast<int32_t>(yuyv.size() / 4);
  Bytes out(6 * static_cast<std::size_t>(pairs));
  ASSERT_EQ(MIPTYUYVTo24(yuyv.data(), 2 * pairs, 1, out.data()), 6 * pairs);
  for (std::size_t p = 0; p < out.size() / 6; ++p) {
    const double luma = (yuyv[4 * p] - 16) * 255.0 / 219;
    const double d = (yuyv[4 * p + 1] - 128) * 255.0 / 224;
    const double e = (yuyv[4 * p + 3] - 128) * 255.0 / 224;
    ASSERT_NEAR(out[6 * p], exact(luma + 1.772 * d), 1) << p;
    ASSERT_NEAR(out[6 * p + 1], exact(luma - 0.344136 * d - 0.714136 * e), 1) << p;
    ASSERT_NEAR(out[6 * p + 2], exact(luma + 1.402 * e), 1) << p;
  }
}

TEST(Yuv, BadSizesAndNullPointersWriteNothing) {
  Bytes src(64, 128);
  Bytes dst(64, 0xAA);
  for (const Format* format : {&kYuyv, &kNv12}) {
    EXPECT_EQ(format->convert(src.data(), 0, 4, dst.data()), 0);
    EXPECT_EQ(format->convert(src.data(), 4, -1, dst.data()), 0);
    EXPECT_EQ(format->convert(src.data(), 65536, 65536, dst.data()), 0);
    EXPECT_EQ(format->convert(nullptr, 2, 2, dst.data()), 0);
    EXPECT_EQ(format->convert(src.data(), 2, 2, nullptr), 0);
  }
  EXPECT_EQ(dst, Bytes(64, 0xAA));
}

} // namespace
