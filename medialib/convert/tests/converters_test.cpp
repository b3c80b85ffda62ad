/*
 * Calls the converters that korrin32.h declares and compares their output byte by byte, either
 * with stated bytes or with a rule worked out here. The functions are given no destination size,
 * so the tests size the buffers themselves, often with guard bytes of kUntouched that show a stray
 * write. The returned count is checked apart from the bytes, because it can be larger than what
 * was written, or negative. Suites that compare grey levels run StartServer first, since it sets
 * up the tables behind them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using StreamConverter = int32_t (*)(const uint8_t*, int32_t, uint8_t*);

// Destinations are filled with this before a call; guard bytes that still hold it afterwards were
// not overwritten.
constexpr std::uint8_t kUntouched = 0xAA;

// Checks the half-open range [from, to); an empty range passes, as with the front guard of an
// unshifted buffer.
bool allEqual(const Bytes& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(to),
                     [value](std::uint8_t b) { return b == value; });
}

// The result is stated apart from the expected bytes because the two can disagree: rgb555Tail
// answers 30 but writes 24 bytes.
struct StreamCase {
  const char* name;
  StreamConverter convert;
  Bytes source;
  int32_t result;
  Bytes expected; // followed in the destination by untouched bytes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class StreamConverters : public testing::TestWithParam<StreamCase> {
protected:
  // Runs once before the suite's first test. Each suite that needs the tables does this itself, so
  // it also works when run alone; in a full run StartServer is therefore called several times.
  static void SetUpTestSuite() { StartServer(); }
};

TEST_P(StreamConverters, WriteExactlyTheStatedOutput) {
  const auto& c = GetParam();
  // The eight guard bytes also keep the buffer non-empty for rgb555OnlyTail, which expects no
  // output, so the converter still gets a real pointer.
  Bytes dst(c.expected.size() + 8, kUntouched);
  EXPECT_EQ(c.convert(c.source.data(), static_cast<int32_t>(c.source.size()), dst.data()),
            c.result);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
            c.expected);
  EXPECT_TRUE(allEqual(dst, c.expected.size(), dst.size(), kUntouched));
}

// The high nibble is the first pixel: 0x2E gives 16 x (16 - 2) = 224, then 16 x (16 - 14) = 32. In
// rgb555White the word 0x8000 comes out black because bit 15 is ignored, and 0x0421 has 1 in each
// colour, so 8, 8, 8. The 15 bytes of rgb555OnlyTail answer 3 x 15 / 2 = 22, rounded down, though
// they fill no group of 16. GoogleTest needs the names to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamConverters,
    testing::Values(
        // Nibble 0 is black, 15 the darkest grey: the table holds 0 where 256 would not fit.
        StreamCase{"quick4LowNibble15", MIPTQuick4to24, {0x0F}, 6, {0, 0, 0, 16, 16, 16}},
        StreamCase{"quick4HighNibble1", MIPTQuick4to24, {0x10}, 6, {240, 240, 240, 0, 0, 0}},
        StreamCase{"quick4TwoBytes",
                   MIPTQuick4to24,
                   {0x2E, 0xF1},
                   12,
                   {224, 224, 224, 32, 32, 32, 16, 16, 16, 240, 240, 240}},
        StreamCase{"quick6Brightest", MIPTQuick6to24, {0}, 3, {252, 252, 252}},
        StreamCase{"quick6Black", MIPTQuick6to24, {63}, 3, {0, 0, 0}},
        StreamCase{"quick6Middle", MIPTQuick6to24, {32}, 3, {124, 124, 124}},
        // Bytes above 63 count only their low six bits.
        StreamCase{"quick6Above63", MIPTQuick6to24, {64, 255}, 6, {252, 252, 252, 0, 0, 0}},
        StreamCase{
            "grey8", MIPT8to24, {0, 0x7F, 255}, 9, {0, 0, 0, 0x7F, 0x7F, 0x7F, 255, 255, 255}},
        StreamCase{"rgb555White",
                   MIPT16to24,
                   {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0xE0, 0x03, 0x00, 0x80, 0x21, 0x04, 0x00,
                    0x00, 0xFF, 0xFF},
                   24,
                   {248, 248, 248, 248, 0, 0, 0, 0, 248, 0,   248, 0,
                    0,   0,   0,   8,   8, 8, 0, 0, 0,   248, 248, 248}},
        // A 4-byte tail is counted (3 x 20 / 2) but not converted.
        StreamCase{"rgb555Tail", MIPT16to24, Bytes(20, 0xFF), 30, Bytes(24, 248)},
        StreamCase{"rgb555OnlyTail", MIPT16to24, Bytes(15, 0xFF), 22, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The grey levels as StartServer's tables define them: nibble 0 black, 1..15 from 240 down to
// 16; 6-bit value v (low six bits) 4 x (63 - v).
std::uint8_t nibbleLevel(unsigned nibble) {
  return nibble == 0 ? 0 : static_cast<std::uint8_t>(16 * (16 - nibble));
}
std::uint8_t sixBitLevel(unsigned byte) {
  return static_cast<std::uint8_t>(4 * (63 - (byte & 63)));
}

class GreyLengths : public testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() { StartServer(); }
};

// Long inputs go through the wide steps, the rest through the per-byte tail: both must agree.
TEST_P(GreyLengths, EveryByteValueConvertsThroughTheTables) {
  const auto n = static_cast<std::size_t>(GetParam());
  Bytes src(n);
  for (std::size_t i = 0; i < n; ++i) {
    // 97 is odd, so the first 256 bytes take each value exactly once; lengths from 256 up
    // therefore cover the whole table.
    src[i] = static_cast<std::uint8_t>(i * 97 + 13);
  }
  // One guard byte follows each output. A source byte makes two pixels (6 bytes) here and one
  // pixel (3 bytes) in the other two.
  Bytes quick4(6 * n + 1, kUntouched);
  Bytes quick6(3 * n + 1, kUntouched);
  Bytes grey8(3 * n + 1, kUntouched);
  const auto count = static_cast<int32_t>(n);
  // ASSERT ends the test on a wrong count, so the loop below does not report a mismatch for each
  // byte as well.
  ASSERT_EQ(MIPTQuick4to24(src.data(), count, quick4.data()), 6 * count);
  ASSERT_EQ(MIPTQuick6to24(src.data(), count, quick6.data()), 3 * count);
  ASSERT_EQ(MIPT8to24(src.data(), count, grey8.data()), 3 * count);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_EQ(quick4[6 * i + k], nibbleLevel(src[i] >> 4u)) << i;
      ASSERT_EQ(quick4[6 * i + 3 + k], nibbleLevel(src[i] & 15u)) << i;
      ASSERT_EQ(quick6[3 * i + k], sixBitLevel(src[i])) << i;
      ASSERT_EQ(grey8[3 * i + k], src[i]) << i;
    }
  }
  EXPECT_EQ(quick4.back(), kUntouched);
  EXPECT_EQ(quick6.back(), kUntouched);
  EXPECT_EQ(grey8.back(), kUntouched);
}

// Modulo 16 these lengths leave 1, 15, 0, 1, 15, 0, 8 and 3, so both exact multiples and short
// tails occur.
INSTANTIATE_TEST_SUITE_P(Cases, GreyLengths, testing::Values(1, 15, 16, 17, 31, 256, 1000, 4099));

// Every length up to three 96-byte steps (each tail of the 16- and 32-pixel steps) and whole
// frames, from sources and into destinations at odd addresses.
std::vector<int> quick6Lengths() {
  std::vector<int> lengths;
  for (int n = 1; n <= 200; ++n) {
    lengths.push_back(n);
  }
  // 76831 is 76800 + 31, the longest tail a 32-pixel step can leave after a whole frame.
  lengths.insert(lengths.end(), {19200, 76800, 76831});
  return lengths;
}

class Quick6Lengths : public testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() { StartServer(); }
};

TEST_P(Quick6Lengths, RandomBytesGiveTheirInvertedLevels) {
  const auto n = static_cast<std::size_t>(GetParam());
  // Shifts source and destination alike by 0, 1 or 2 bytes; a length of 200 gives 2.
  const std::size_t offset = n % 3;
  // Seeding with the length makes a failing case repeat with the same bytes.
  std::mt19937 rng(static_cast<unsigned>(n));
  Bytes src(n + offset);
  for (auto& b : src) {
    b = static_cast<std::uint8_t>(rng());
  }
  // Guards lie on both sides: offset bytes in front and 32 behind, so 2 + 600 + 32 for a length of
  // 200.
  Bytes dst(3 * n + offset + 32, kUntouched);
  ASSERT_EQ(MIPTQuick6to24(src.data() + offset, static_cast<int32_t>(n), dst.data() + offset),
            static_cast<int32_t>(3 * n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_EQ(dst[offset + 3 * i + k], sixBitLevel(src[offset + i])) << i;
    }
  }
  EXPECT_TRUE(allEqual(dst, 0, offset, kUntouched));
  EXPECT_TRUE(allEqual(dst, offset + 3 * n, dst.size(), kUntouched));
}

INSTANTIATE_TEST_SUITE_P(Cases, Quick6Lengths, testing::ValuesIn(quick6Lengths()));

class Rgb555Lengths : public testing::TestWithParam<int> {};

// Random words through the wide steps and their tails; a tail shorter than a group is counted
// but not converted.
TEST_P(Rgb555Lengths, MatchTheBitRule) {
  const auto n = static_cast<std::size_t>(GetParam());
  std::mt19937 rng(static_cast<unsigned>(n));
  Bytes src(n);
  for (auto& b : src) {
    b = static_cast<std::uint8_t>(rng());
  }
  // Whole groups only: 2105 bytes hold 131 groups, so 1048 pixels and 3144 bytes are written,
  // while the answer is 3 x 2105 / 2 = 3157.
  const std::size_t pixels = 8 * (n / 16);
  // A tail of at most 15 bytes would add no more than 22 output bytes, so the 64 guard bytes would
  // show it if it were converted.
  Bytes dst(3 * pixels + 64, kUntouched);
  ASSERT_EQ(MIPT16to24(src.data(), static_cast<int32_t>(n), dst.data()),
            static_cast<int32_t>(3 * n / 2));
  for (std::size_t p = 0; p < pixels; ++p) {
    // The low byte comes first. The masks below drop bit 15, and the output order is blue, green,
    // red.
    const unsigned w = src[2 * p] | (unsigned{src[2 * p + 1]} << 8);
    ASSERT_EQ(dst[3 * p], static_cast<std::uint8_t>((w & 0x1F) << 3)) << p;
    ASSERT_EQ(dst[3 * p + 1], static_cast<std::uint8_t>(((w >> 5) & 0x1F) << 3)) << p;
    ASSERT_EQ(dst[3 * p + 2], static_cast<std::uint8_t>(((w >> 10) & 0x1F) << 3)) << p;
  }
  EXPECT_TRUE(allEqual(dst, 3 * pixels, dst.size(), kUntouched));
}

INSTANTIATE_TEST_SUITE_P(Cases, Rgb555Lengths,
                         testing::Values(16, 31, 32, 47, 48, 63, 64, 79, 80, 96, 112, 128, 144,
                                         2105, 153600, 153609));

// A negative count still answers its product although nothing is written: -2 gives -12 for quick4,
// and -3 gives -9 / 2 = -4 for rgb555, rounded towards zero. A product that does not fit in 32
// bits answers 0, not its wrapped value, which would be -6 for quick4Overflow.
struct BadCountCase {
  const char* name;
  StreamConverter convert;
  int32_t count;
  int32_t result;
};

void PrintTo(const BadCountCase& c, std::ostream* os) {
  *os << c.name;
}

class BadCounts : public testing::TestWithParam<BadCountCase> {};

TEST_P(BadCounts, WriteNothingAndAnswerTheStatedResult) {
  const auto& c = GetParam();
  // Only 64 bytes stand behind counts as large as INT32_MAX, so a converter must refuse the count
  // before it reads.
  Bytes src(64, 0x11);
  Bytes dst(64, kUntouched);
  EXPECT_EQ(c.convert(src.data(), c.count, dst.data()), c.result);
  EXPECT_TRUE(allEqual(dst, 0, dst.size(), kUntouched));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCounts,
    testing::Values(BadCountCase{"quick4Zero", MIPTQuick4to24, 0, 0},
                    BadCountCase{"quick4Negative", MIPTQuick4to24, -2, -12},
                    BadCountCase{"quick4Overflow", MIPTQuick4to24, INT32_MAX, 0},
                    BadCountCase{"quick6Negative", MIPTQuick6to24, -5, -15},
                    BadCountCase{"quick6Overflow", MIPTQuick6to24, INT32_MIN, 0},
                    BadCountCase{"grey8Negative", MIPT8to24, -1, -3},
                    BadCountCase{"rgb555Negative", MIPT16to24, -3, -4},
                    BadCountCase{"rgb555Overflow", MIPT16to24, INT32_MAX, 0},
                    BadCountCase{"indeoNegative", MIPTIndeoRawto24, -1, -3},
                    BadCountCase{"copyNegative",
                                 [](const uint8_t* s, int32_t n, uint8_t* d) {
                                   // A lambda without captures converts to a StreamConverter
                                   // pointer, so MIPTCopyBuffer can be called through the same
                                   // field as the others.
                                   return MIPTCopyBuffer(s, n, d);
                                 },
                                 -7, -7}),
    [](const auto& test) { return std::string(test.param.name); });

// Covers a null source and then a null destination. Both counts are valid and would otherwise
// answer 6, so the 0 comes from the pointer alone.
TEST(StreamConverters, NullPointersConvertNothing) {
  Bytes dst(8, kUntouched);
  EXPECT_EQ(MIPT8to24(nullptr, 2, dst.data()), 0);
  EXPECT_EQ(MIPTQuick4to24(dst.data(), 1, nullptr), 0);
  EXPECT_TRUE(allEqual(dst, 0, dst.size(), kUntouched));
}

constexpr std::size_t kIndeoWidth = 160;
constexpr std::size_t kIndeoHeight = 120;
constexpr std::size_t kIndeoPlane = kIndeoWidth * kIndeoHeight;
constexpr std::size_t kIndeoOutput = 3 * kIndeoPlane;
constexpr std::size_t kIndeoOutRow = 3 * kIndeoWidth;

// The count is the offset where the plane ends, here 19360, and the answer is three times that,
// 58080, although the picture written is 57600 bytes.
TEST(IndeoRaw, TurnsThePlaneThatEndsAtTheOffsetUpsideDown) {
  // One extra row in front: only the 19200 bytes before the end offset are the plane.
  Bytes src(kIndeoPlane + kIndeoWidth, 0xEE);
  for (std::size_t r = 0; r < kIndeoHeight; ++r) {
    // Row r of the plane holds the value r and starts one row late, after the extra row. That
    // row's 0xEE is above 119, so it cannot pass for a plane row.
    std::fill_n(src.begin() + static_cast<std::ptrdiff_t>(kIndeoWidth * (r + 1)), kIndeoWidth,
                static_cast<std::uint8_t>(r));
  }
  Bytes dst(kIndeoOutput, kUntouched);
  ASSERT_EQ(MIPTIndeoRawto24(src.data(), static_cast<int32_t>(src.size()), dst.data()),
            3 * static_cast<int32_t>(src.size()));
  for (std::size_t r = 0; r < kIndeoHeight; ++r) {
    const std::size_t row = kIndeoOutRow * r;
    ASSERT_TRUE(allEqual(dst, row, row + kIndeoOutRow, static_cast<std::uint8_t>(119 - r)))
        << "output row " << r;
  }
}

// The 330 source bytes are two whole rows and 10 bytes over. The two rows become output rows 0 and
// 1; the 10 bytes do not make a row, so row 2 is black along its whole width.
TEST(IndeoRaw, APartialPlaneLeavesTheRowsBeforeTheSourceBlack) {
  Bytes src(2 * kIndeoWidth + 10, 9);
  Bytes dst(kIndeoOutput, kUntouched);
  ASSERT_EQ(MIPTIndeoRawto24(src.data(), static_cast<int32_t>(src.size()), dst.data()),
            3 * static_cast<int32_t>(src.size()));
  EXPECT_TRUE(allEqual(dst, 0, 2 * kIndeoOutRow, 9));
  EXPECT_TRUE(allEqual(dst, 2 * kIndeoOutRow, dst.size(), 0));
}

// The source is 19200 luma bytes, then 1200 samples added for blue and 1200 added for red. 250 +
// 10 = 260 is stored as 4, where clamping would give 255.
TEST(Vyuv, SumsWrapInsteadOfClamping) {
  constexpr std::size_t kLuma = 19200;
  Bytes src(21600);
  std::fill_n(src.begin(), kLuma, std::uint8_t{250});
  std::fill_n(src.begin() + kLuma, 1200, std::uint8_t{10});
  std::fill_n(src.begin() + kLuma + 1200, 1200, std::uint8_t{20});
  Bytes dst(57600, kUntouched);
  EXPECT_EQ(MIPTVYUVtoRGB(src.data(), dst.data()), 0);
  for (std::size_t p = 0; p < kLuma; ++p) {
    ASSERT_EQ(dst[3 * p], 4) << "blue (250 + 10) mod 256, pixel " << p;
    ASSERT_EQ(dst[3 * p + 1], 250 - 5 - 3) << "green, pixel " << p;
    ASSERT_EQ(dst[3 * p + 2], 14) << "red (250 + 20) mod 256, pixel " << p;
  }
}

// With luma 0, blue and red show the added samples alone. Together they identify the block: 1199
// is stored as 175 in blue and 4 in red.
TEST(Vyuv, EachBlockTakesItsOwnSamplesInSourceRowOrder) {
  constexpr std::size_t kLuma = 19200;
  Bytes src(21600, 0);
  for (std::size_t k = 0; k < 1200; ++k) {
    src[kLuma + k] = static_cast<std::uint8_t>(k);             // blue = block index mod 256
    src[kLuma + 1200 + k] = static_cast<std::uint8_t>(k >> 8); // red = block index / 256
  }
  Bytes dst(57600);
  MIPTVYUVtoRGB(src.data(), dst.data());
  for (std::size_t row = 0; row < 120; ++row) {
    for (std::size_t column = 0; column < 160; ++column) {
      // One sample serves 4 x 4 pixels, 40 blocks to a row: row 119, column 159 takes 29 x 40 + 39
      // = 1199. Rows are not turned upside down here, unlike in IndeoRaw.
      const std::size_t k = (row / 4) * 40 + column / 4;
      const std::size_t p = 3 * (row * 160 + column);
      ASSERT_EQ(dst[p], static_cast<std::uint8_t>(k)) << row << "," << column;
      ASSERT_EQ(dst[p + 2], static_cast<std::uint8_t>(k >> 8)) << row << "," << column;
    }
  }
}

// Sizes and offsets are in pixels, and are written out here so that the test does not depend on
// the converter's own table.
struct CropCase {
  const char* name;
  int32_t (*convert)(const uint8_t*, int32_t, uint8_t*);
  std::size_t sourceWidth, sourceHeight, left, top, width, height;
};

void PrintTo(const CropCase& c, std::ostream* os) {
  *os << c.name;
}

class PalCrop : public testing::TestWithParam<CropCase> {};

TEST_P(PalCrop, CopiesTheCentreRowByRow) {
  const auto& c = GetParam();
  // The column counts bytes, not pixels. Neighbouring bytes differ by 3 and neighbouring rows by
  // 7, so a copy shifted by one of either gives wrong values.
  const auto pixel = [](std::size_t row, std::size_t column) {
    return static_cast<std::uint8_t>(row * 7 + column * 3);
  };
  Bytes src(3 * c.sourceWidth * c.sourceHeight);
  for (std::size_t r = 0; r < c.sourceHeight; ++r) {
    for (std::size_t x = 0; x < 3 * c.sourceWidth; ++x) {
      src[3 * c.sourceWidth * r + x] = pixel(r, x);
    }
  }
  const std::size_t outputSize = 3 * c.width * c.height;
  Bytes dst(outputSize + 4, kUntouched);
  // 12345 matches neither picture's size, and the next test passes 0: the result must be the
  // output size whatever the count.
  EXPECT_EQ(c.convert(src.data(), 12345, dst.data()), static_cast<int32_t>(outputSize));
  for (std::size_t r = 0; r < c.height; ++r) {
    for (std::size_t x = 0; x < 3 * c.width; ++x) {
      // For the full size, output byte 0 must be source row 12, byte 48: 12 x 7 + 48 x 3 = 228.
      ASSERT_EQ(dst[3 * c.width * r + x], pixel(c.top + r, 3 * c.left + x)) << r << "," << x;
    }
  }
  EXPECT_TRUE(allEqual(dst, outputSize, dst.size(), kUntouched));
}

TEST_P(PalCrop, NeverReadsTheDroppedTopRows) {
  const auto& c = GetParam();
  // 576 x 12 = 6912 bytes for the full size, 288 x 6 = 1728 for the small one.
  const std::size_t dropped = 3 * c.sourceWidth * c.top;
  // The dropped rows are 0 and the rest 1: a byte read from the dropped rows shows as a 0.
  Bytes src(3 * c.sourceWidth * c.sourceHeight - dropped, 1);
  Bytes tail(dropped);
  src.insert(src.begin(), tail.begin(), tail.end());
  // Starts as zeros, so a byte that is never written fails the check for 1 as well.
  Bytes dst(3 * c.width * c.height);
  EXPECT_EQ(c.convert(src.data(), 0, dst.data()), static_cast<int32_t>(dst.size()));
  EXPECT_TRUE(allEqual(dst, 0, dst.size(), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalCrop,
    testing::Values(CropCase{"full", MIPTPaltoNTSC, 192, 144, 16, 12, 160, 120},
                    CropCase{"small", MIPTPaltoNTSCSmall, 96, 72, 8, 6, 80, 60}),
    [](const auto& test) { return std::string(test.param.name); });

// Copying 4 of 6 bytes shows that the count, not the buffer, sets the end; a count of 0 is valid
// and answers 0.
TEST(CopyBuffer, CopiesCountBytesFrontToBack) {
  const Bytes src = {1, 2, 3, 4, 5, 6};
  Bytes dst(6, kUntouched);
  EXPECT_EQ(MIPTCopyBuffer(src.data(), 4, dst.data()), 4);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 4, kUntouched, kUntouched}));
  EXPECT_EQ(MIPTCopyBuffer(src.data(), 0, dst.data()), 0);
}

} // namespace
