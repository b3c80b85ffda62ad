/*
 * Tests the still image codec through its exported C functions, so header handling and span sizing
 * are exercised along with the packing. The helpers compress and expand through buffers of the
 * exact expected size and check the returned length on the way. Fixed byte patterns pin down the
 * header and both data layouts, round trips cover odd and even sizes, and the last tests cover
 * unknown types and sizes cut to 16 bits.
 */
#include "korrin32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exact-size buffers throughout, so the sanitizer build catches any access past them.
Bytes compress(const Bytes& image, std::int32_t type, std::int32_t width, std::int32_t height,
               std::size_t expectedResult) {
  // The expected result doubles as the buffer size, so this helper suits types 1 and 2; an unknown
  // type answers 1 although it writes six header bytes.
  Bytes compressed(expectedResult);
  EXPECT_EQ(MIPTCompressImage(image.data(), type, width, height, compressed.data()),
            static_cast<std::int32_t>(expectedResult));
  return compressed;
}

Bytes uncompress(const Bytes& compressed, std::size_t imageSize) {
  Bytes image(imageSize);
  std::int32_t width = 0;
  std::int32_t height = 0;
  EXPECT_EQ(MIPTUnCompressImage(compressed.data(), &width, &height, image.data()),
            static_cast<std::int32_t>(imageSize));
  // Ties the width and height reported from the header to the size the test asked for.
  EXPECT_EQ(static_cast<std::size_t>(width * height * 3), imageSize);
  return image;
}

Bytes randomImage(std::size_t size) {
  // Seeding with the size gives both round-trip tests the same image for the same dimensions.
  std::mt19937 random(static_cast<std::mt19937::result_type>(size));
  Bytes image(size);
  for (auto& byte : image) {
    byte = static_cast<std::uint8_t>(random());
  }
  return image;
}

TEST(StillImageCodec, TypeOneKeepsTheTopNibblesOfComponentPairs) {
  const Bytes image{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // Six components pack into 3 data bytes, which with the 6-byte header makes 9.
  const Bytes compressed = compress(image, 1, 2, 1, 9);
  // 0x12 and 0x34 keep their top nibbles 1 and 3, which form 0x13.
  EXPECT_EQ(compressed, (Bytes{0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x13, 0x57, 0x9B}));
  EXPECT_EQ(uncompress(compressed, 6), (Bytes{0x10, 0x30, 0x50, 0x70, 0x90, 0xB0}));
}

// `level` is the expected 4-bit grey, not the byte it expands to.
struct GreyPixel {
  const char* name;
  Bytes pixel; // blue, green, red
  std::uint8_t level;
};

void PrintTo(const GreyPixel& grey, std::ostream* out) {
  *out << grey.name;
}

class StillImageGrey : public testing::TestWithParam<GreyPixel> {};

// The pixel first, black second: the data byte is the level in the high nibble.
TEST_P(StillImageGrey, CodesTheRoundedRootMeanSquare) {
  Bytes image = GetParam().pixel;
  image.insert(image.end(), 3, 0);
  const Bytes compressed = compress(image, 2, 2, 1, 7);
  EXPECT_EQ(compressed, (Bytes{0x02, 0x00, 0x02, 0x00, 0x01, 0x00,
                               static_cast<std::uint8_t>(GetParam().level << 4)}));
  // Expansion moves the level up without filling the low nibble, so white comes back as 0xF0 and
  // not 0xFF.
  const auto grey = static_cast<std::uint8_t>(GetParam().level << 4);
  EXPECT_EQ(uncompress(compressed, 6), (Bytes{grey, grey, grey, 0, 0, 0}));
}

// One full component gives 15 / sqrt 3 = 8.66, rounded to 9, wherever it stands in the pixel. In
// the last case the nibbles are 0, 1, 0, and 0.58 rounds to 1.
INSTANTIATE_TEST_SUITE_P(Pixels, StillImageGrey,
                         testing::Values(GreyPixel{"White", {255, 255, 255}, 15},
                                         GreyPixel{"Black", {0, 0, 0}, 0},
                                         GreyPixel{"Blue", {255, 0, 0}, 9},
                                         GreyPixel{"Red", {0, 0, 255}, 9},
                                         GreyPixel{"LowNibblesIgnored", {0x0F, 0x1F, 0x0F}, 1}));

struct RoundTrip {
  std::int32_t width;
  std::int32_t height;
};

void PrintTo(const RoundTrip& size, std::ostream* out) {
  *out << size.width << "x" << size.height;
}

class StillImageRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(StillImageRoundTrip, TypeOneGivesTheImageCutToFourBits) {
  const auto [width, height] = GetParam();
  const auto size = static_cast<std::size_t>(width * height * 3);
  const Bytes image = randomImage(size);
  Bytes expected = image;
  for (auto& byte : expected) {
    byte &= 0xF0;
  }
  // The + 1 makes room for an odd last component: 81 x 61 has 14823 components and needs 7412 data
  // bytes.
  EXPECT_EQ(uncompress(compress(image, 1, width, height, 6 + (size + 1) / 2), size), expected);
}

// A grey level decodes to a grey pixel that codes to the same level again.
TEST_P(StillImageRoundTrip, TypeTwoIsStableAfterOneRound) {
  const auto [width, height] = GetParam();
  const auto size = static_cast<std::size_t>(width * height * 3);
  // Two pixels share a byte, rounded up: 3 x 3 gives 6 + 5 = 11.
  const std::size_t result = 6 + (size / 3 + 1) / 2;
  const Bytes compressed = compress(randomImage(size), 2, width, height, result);
  const Bytes grey = uncompress(compressed, size);
  for (std::size_t i = 0; i < size; i += 3) {
    ASSERT_EQ(grey[i], grey[i + 1]);
    ASSERT_EQ(grey[i], grey[i + 2]);
  }
  // Three equal nibbles have their own value as root mean square, so the second pass finds the
  // same levels, and the padding nibble is 0 both times.
  EXPECT_EQ(compress(grey, 2, width, height, result), compressed);
}

// 1 x 1, 3 x 3 and 81 x 61 have an odd number of components and of pixels, which exercises the
// padded last nibble; the other two sizes come out even.
INSTANTIATE_TEST_SUITE_P(Sizes, StillImageRoundTrip,
                         testing::Values(RoundTrip{1, 1}, RoundTrip{3, 3}, RoundTrip{2, 1},
                                         RoundTrip{160, 120}, RoundTrip{81, 61}));

TEST(StillImageCodec, UnknownTypeWritesOnlyTheHeaderAndAnswersOne) {
  const Bytes image(12, 0x80);
  // Two bytes more than the header, so that a write behind it would change the 0xEE fill.
  Bytes compressed(8, 0xEE);
  EXPECT_EQ(MIPTCompressImage(image.data(), 3, 2, 2, compressed.data()), 1);
  EXPECT_EQ(compressed, (Bytes{0x03, 0x00, 0x02, 0x00, 0x02, 0x00, 0xEE, 0xEE}));

  Bytes output(12, 0xEE);
  std::int32_t width = 0;
  std::int32_t height = 0;
  EXPECT_EQ(MIPTUnCompressImage(compressed.data(), &width, &height, output.data()), 1);
  // The sizes are reported even though the type is unknown and no pixel is written.
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(output, Bytes(12, 0xEE));
}

TEST(StillImageCodec, OnlyTheLowSixteenBitsOfTypeAndSizesCount) {
  const Bytes image{0xFF, 0xFF, 0xFF};
  Bytes compressed(8);
  // The arguments reduce to type 1 and 1 x 1, so three components need two data bytes and the
  // result is 6 + 2.
  EXPECT_EQ(MIPTCompressImage(image.data(), 0x10001, 0x20001, 0x30001, compressed.data()), 8);
  // The third component has no partner, so the low nibble of the last byte is 0.
  EXPECT_EQ(compressed, (Bytes{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xF0}));
}

// 40000 does not fit the signed 16-bit field: the image reads as negative and has no data.
TEST(StillImageCodec, WidthBeyondTheSignedFieldGivesAnImageWithoutData) {
  // Empty on purpose: a negative width makes the image size 0, so no source byte is read.
  const Bytes image;
  Bytes compressed(6);
  EXPECT_EQ(MIPTCompressImage(image.data(), 1, 40000, 1, compressed.data()), 6);
  // 40000 is 0x9C40, stored low byte first.
  EXPECT_EQ(compressed, (Bytes{0x01, 0x00, 0x40, 0x9C, 0x01, 0x00}));
  std::int32_t width = 0;
  std::int32_t height = 0;
  // A null destination is acceptable here because its span has length 0; the answer 0 is the size
  // of the empty image.
  EXPECT_EQ(MIPTUnCompressImage(compressed.data(), &width, &height, nullptr), 0);
  EXPECT_EQ(width, 40000 - 65536);
  EXPECT_EQ(height, 1);
}

} // namespace
