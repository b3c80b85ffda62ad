/*
 * Checks ReplaceCode, which escapes bytes so that no 0xFF is left and can undo this: 0xFE becomes
 * 0xFE 0x00 and 0xFF becomes 0xFE 0x01. A table fixes the bytes and the count for both directions,
 * malformed pairs included. The remaining tests cover empty lengths and a round trip.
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

// Zero escapes; the table's case with -7 shows that other values unescape too.
constexpr int32_t kEscape = 0;
constexpr int32_t kUnescape = 1;

struct StuffingCase {
  const char* name;
  int32_t direction;
  Bytes input;
  Bytes output;
  int32_t result;
};

void PrintTo(const StuffingCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplaceCodeCases : public testing::TestWithParam<StuffingCase> {};

TEST_P(ReplaceCodeCases, WritesTheBytesAndAnswersTheCount) {
  const auto& c = GetParam();
  // Escaping at most doubles the input. The two spare bytes keep the index just past the output
  // valid for the last check.
  Bytes dst(2 * c.input.size() + 2, 0xAA);
  EXPECT_EQ(
      ReplaceCode(c.input.data(), static_cast<int32_t>(c.input.size()), dst.data(), c.direction),
      c.result);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.output.size())),
            c.output);
  EXPECT_EQ(dst[c.output.size()], 0xAA) << "written past the output";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceCodeCases,
    testing::Values(
        StuffingCase{"escape", kEscape, {0x01, 0xFE, 0xFF}, {0x01, 0xFE, 0x00, 0xFE, 0x01}, 5},
        StuffingCase{"unescape", kUnescape, {0x01, 0xFE, 0x00, 0xFE, 0x01}, {0x01, 0xFE, 0xFF}, 3},
        StuffingCase{"anyNonzeroDirectionUnescapes", -7, {0xFE, 0x01}, {0xFF}, 1},
        // An invalid pair gives nothing but still counts one (consumed 2, one pair).
        StuffingCase{"invalidPair", kUnescape, {0x05, 0xFE, 0x07, 0x06}, {0x05, 0x06}, 3},
        // A lone escape byte at the end is not consumed.
        StuffingCase{"loneTrailingEscape", kUnescape, {0x05, 0x06, 0xFE}, {0x05, 0x06}, 2},
        StuffingCase{"nothingToEscape", kEscape, {0x00, 0x7F, 0xFD}, {0x00, 0x7F, 0xFD}, 3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReplaceCode, ZeroAndNegativeLengthsWriteNothing) {
  Bytes src = {0xFF};
  Bytes dst(4, 0xAA);
  EXPECT_EQ(ReplaceCode(src.data(), 0, dst.data(), kEscape), 0);
  EXPECT_EQ(ReplaceCode(src.data(), -1, dst.data(), kUnescape), 0);
  EXPECT_EQ(dst, Bytes(4, 0xAA));
}

TEST(ReplaceCode, EveryByteValueSurvivesTheRoundTripAndNo0xFFRemains) {
  Bytes input;
  // 11 is odd, so i * 11 modulo 256 takes each byte value once in every 256 steps, three times in
  // all.
  for (int i = 0; i < 3 * 256; ++i) {
    input.push_back(static_cast<std::uint8_t>(i * 11));
  }
  Bytes escaped(2 * input.size());
  const int32_t escapedLength =
      ReplaceCode(input.data(), static_cast<int32_t>(input.size()), escaped.data(), kEscape);
  escaped.resize(static_cast<std::size_t>(escapedLength));
  EXPECT_EQ(std::count(escaped.begin(), escaped.end(), 0xFF), 0);
  // Unescaping never gives more bytes than it reads. Here 768 bytes escape to 774, as 0xFE and
  // 0xFF occur three times each.
  Bytes restored(escaped.size());
  EXPECT_EQ(ReplaceCode(escaped.data(), escapedLength, restored.data(), kUnescape),
            static_cast<int32_t>(input.size()));
  restored.resize(input.size());
  EXPECT_EQ(restored, input);
}

} // namespace
