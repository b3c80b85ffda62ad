/*
 * Checks the residual coder by coded length, by exact bytes and by decoding back to the input. The
 * helpers give coder and decoder vectors of exactly the allowed size and then shrink them to the
 * returned length, so comparing vectors checks length and content together. Parameterised suites
 * cover the cost of single values, hand-worked streams and repeat counts; the remaining tests
 * cover long random input, output limits, cut or random streams and a refused output. Random
 * generators have fixed seeds, so failures repeat.
 */
#include "codec/residual_coder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace {

using korrin::codec::decodeResiduals;
using korrin::codec::encodeResiduals;
using korrin::codec::residualCodedCapacity;
using Bytes = std::vector<std::uint8_t>;

Bytes encode(const Bytes& input) {
  // The 0xEE fill makes a counted byte that the encoder failed to write show up in the
  // comparisons.
  Bytes coded(residualCodedCapacity(input.size()), 0xEE);
  coded.resize(encodeResiduals(input, coded));
  return coded;
}

// `count` must not exceed bytes.size(), since the end iterator is formed without a check.
Bytes prefix(const Bytes& bytes, std::size_t count) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

Bytes decode(const Bytes& coded, std::size_t maximum) {
  Bytes output(maximum);
  output.resize(decodeResiduals(coded, output));
  return output;
}

// `bits` includes the 2-bit item code: 127 costs 2 + 2 = 4, a literal 2 + 8 = 10.
struct ValueCost {
  std::uint8_t value;
  std::size_t bits;
};

// GoogleTest finds this overload by argument type; the cast to int prints a number instead of a
// character.
void PrintTo(const ValueCost& cost, std::ostream* out) {
  *out << int{cost.value};
}

class ResidualValueCost : public testing::TestWithParam<ValueCost> {};

// Eight pairs of the value and 128 (2 bits) plus the end marker give 8 x (cost + 2) + 10 bits, so
// the coded length bits / 8 + 1 comes out as cost + 4 bytes.
TEST_P(ResidualValueCost, CostsItsBitsInTheStream) {
  Bytes input;
  // The alternating 128 keeps equal values apart, so no repeat item shortens the stream.
  for (int pair = 0; pair < 8; ++pair) {
    input.push_back(GetParam().value);
    input.push_back(128);
  }
  const Bytes coded = encode(input);
  // For 127 the stream has 8 x 6 + 10 = 58 bits, and 58 / 8 + 1 = 8 = 4 + 4.
  EXPECT_EQ(coded.size(), GetParam().bits + 4);
  EXPECT_EQ(decode(coded, input.size()), input);
}

// 120 and 136 sit just outside the near range and cost a full literal. 0 is absent because the
// coder starts with 0 as the previous value and would open with a repeat.
INSTANTIATE_TEST_SUITE_P(Values, ResidualValueCost,
                         testing::Values(ValueCost{127, 4}, ValueCost{129, 4}, ValueCost{126, 5},
                                         ValueCost{130, 5}, ValueCost{125, 6}, ValueCost{131, 6},
                                         ValueCost{121, 8}, ValueCost{122, 8}, ValueCost{123, 8},
                                         ValueCost{124, 8}, ValueCost{132, 8}, ValueCost{133, 8},
                                         ValueCost{134, 8}, ValueCost{135, 8}, ValueCost{1, 10},
                                         ValueCost{120, 10}, ValueCost{136, 10},
                                         ValueCost{255, 10}));

struct ExactStream {
  const char* name;
  Bytes input;
  Bytes coded;
};

void PrintTo(const ExactStream& stream, std::ostream* out) {
  *out << stream.name;
}

class ResidualExactStream : public testing::TestWithParam<ExactStream> {};

TEST_P(ResidualExactStream, HasTheseBytes) {
  EXPECT_EQ(encode(GetParam().input), GetParam().coded);
  // The limit of 100 exceeds each input, so decoding has to stop at the end marker and not at a
  // full output.
  EXPECT_EQ(decode(GetParam().coded, 100), GetParam().input);
}

// Bits low first: 128 is 00; a repeat is 10 (code 1), a selector, n - 1 in two bits; the end
// marker is 11 then 128 as 00000001.
INSTANTIATE_TEST_SUITE_P(
    Streams, ResidualExactStream,
    testing::Values(ExactStream{"OnlyTheEndMarker", {}, {0x03, 0x02}},
                    ExactStream{"Centre", {128}, {0x0C, 0x08}},
                    ExactStream{"CentreThenTwoRepeats", {128, 128, 128}, {0xA4, 0x01, 0x01}},
                    ExactStream{"StartsWithARepeatOfZero", {0, 0, 0}, {0x71, 0x40}},
                    // 127 is 01 00 (code 2, d = 0); 130 is 01 01 1 (code 2, d = 2, 1).
                    ExactStream{"NearValues", {127, 130}, {0xA2, 0x07, 0x04}},
                    // 125 (01 11 00, 6 bits) and the end marker make exactly 16 bits: the length
                    // counts a third byte, written as 0.
                    ExactStream{"EndsOnAByteBoundary", {125}, {0xCE, 0x80, 0x00}},
                    // 0x12 as a literal: 11 then 01001000.
                    ExactStream{"Literal", {0x12}, {0x4B, 0x0C, 0x08}}),
    [](const testing::TestParamInfo<ExactStream>& param) { return std::string(param.param.name); });

// `itemBits` counts just the items for the repeats, without the leading 128 and the end marker.
struct RepeatCase {
  std::size_t repeats;
  std::size_t itemBits;
};

void PrintTo(const RepeatCase& repeat, std::ostream* out) {
  *out << repeat.repeats;
}

class ResidualRepeat : public testing::TestWithParam<RepeatCase> {};

// 128, then the repeats of it, then the end marker.
TEST_P(ResidualRepeat, CostsItsItemBits) {
  // The first 128 differs from the initial previous value 0, so it is coded as a value and the
  // repeats start after it.
  const Bytes input(1 + GetParam().repeats, 128);
  const Bytes coded = encode(input);
  EXPECT_EQ(coded.size(), (2 + GetParam().itemBits + 10) / 8 + 1);
  EXPECT_EQ(decode(coded, input.size() + 10), input);
}

// Four is the longest short repeat and 260 the longest long one. Repeat 261 is therefore coded as
// a plain 128 (2 bits), and repeat 262 opens a new short item (5 bits).
INSTANTIATE_TEST_SUITE_P(Counts, ResidualRepeat,
                         testing::Values(RepeatCase{1, 5}, RepeatCase{4, 5}, RepeatCase{5, 11},
                                         RepeatCase{260, 11}, RepeatCase{261, 11 + 2},
                                         RepeatCase{262, 11 + 2 + 5}));

TEST(ResidualCoder, ThousandCentreValuesCodeInSixtyTwoBits) {
  // 1000 splits into the first 128, three groups of 260 repeats plus a fresh 128 (783 values), and
  // a last repeat of 216.
  const Bytes input(1000, 128);
  const Bytes coded = encode(input);
  // 2 + 3 x (11 + 2) + 11 + 10 = 62 bits.
  EXPECT_EQ(coded.size(), 8u);
  // 62 bits fill seven bytes and six bits of the eighth, which leaves its top two bits unused.
  EXPECT_EQ(coded.back() & 0xC0, 0) << "bits beyond the stream are written as 0";
  EXPECT_EQ(decode(coded, 2000), input);
}

TEST(ResidualCoder, RoundTripsEveryValueAndRunLength) {
  std::mt19937 random(7);
  Bytes input;
  for (int run = 0; run < 3000; ++run) {
    // About half the runs take a value from 121..135, so the near codes and 128 turn up far more
    // often than uniform bytes would allow.
    const auto value = static_cast<std::uint8_t>(random() % 2 ? 121 + random() % 15 : random());
    // Each seventh run may reach 600 values, beyond the 260 one repeat item can hold; the others
    // have one to three.
    input.insert(input.end(), 1 + random() % (run % 7 == 0 ? 600 : 3), value);
  }
  EXPECT_EQ(decode(encode(input), input.size()), input);
}

TEST(ResidualCoder, DecodingStopsAtTheMaximumCount) {
  Bytes input(300, 128);
  input.push_back(7);
  const Bytes coded = encode(input);
  // The first 128 and its 260 repeats end at exactly 261, while 10 cuts that repeat item short.
  // 300 stops just before the final 7.
  for (const std::size_t maximum : {0u, 1u, 10u, 261u, 300u}) {
    EXPECT_EQ(decode(coded, maximum), prefix(input, maximum));
  }
}

// A stream cut anywhere decodes to a prefix of its input; the exact-size buffers let the
// sanitizer catch any read beyond the span.
TEST(ResidualCoder, TruncatedStreamDecodesAPrefix) {
  // Mixes the item kinds: a repeat of the initial 0, the centre value, near values, literals, and
  // a long repeat from the five further 200s.
  const Bytes input{0, 0, 128, 127, 135, 200, 200, 200, 200, 200, 200, 9, 131};
  const Bytes coded = encode(input);
  for (std::size_t cut = 0; cut < coded.size(); ++cut) {
    const Bytes decoded = decode(prefix(coded, cut), input.size());
    EXPECT_LE(decoded.size(), input.size());
    // How much survives a cut is left open; what does come out must match the start of the input.
    EXPECT_EQ(decoded, prefix(input, decoded.size())) << "cut " << cut;
  }
}

TEST(ResidualCoder, GarbageStaysInsideItsSpans) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 200; ++trial) {
    Bytes garbage(random() % 64);
    for (auto& byte : garbage) {
      byte = static_cast<std::uint8_t>(random());
    }
    // Random bytes have no expected content, so just the output limit is checked.
    EXPECT_LE(decode(garbage, 50).size(), 50u);
  }
}

TEST(ResidualCoder, RefusesAnOutputBelowItsCapacity) {
  const Bytes input(10, 3);
  // Ten bytes need a capacity of (100 + 10) / 8 + 1 = 14. Ten equal values would code into 4
  // bytes, yet 13 must be refused because the check uses the worst case.
  Bytes output(residualCodedCapacity(input.size()) - 1, 0xEE);
  EXPECT_EQ(encodeResiduals(input, output), 0u);
  EXPECT_EQ(output, Bytes(output.size(), 0xEE));
}

} // namespace
