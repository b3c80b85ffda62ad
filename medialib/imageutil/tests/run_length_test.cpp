/*
 * Checks the run-length encoder and decoder of korrin32.h against records written out by hand,
 * then passes generated input through both in turn. Tables of cases feed the value-parameterized
 * tests, whose bodies call the C interface with plain pointers and int32_t lengths. Output buffers
 * in the table and edge-case tests are prefilled with 0xAA, so a byte the library left alone can
 * be recognised.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct EncodeCase {
  // Becomes the suffix of the test's name, so it must be unique within its table and made of
  // letters, digits or underscores.
  const char* name;
  Bytes input;
  Bytes encoded; // empty: the encoding fails
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in messages instead
// of a dump of its bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes repeated(std::size_t n, std::uint8_t value) {
  return Bytes(n, value);
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// Neighbouring bytes always differ, so the result contains no run; values wrap to 0 after 255.
Bytes ascending(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = static_cast<std::uint8_t>(i);
  }
  return b;
}

class RunLengthEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(RunLengthEncode, WritesTheRecordsOrFails) {
  const auto& c = GetParam();
  // The four extra bytes are a guard zone behind the count bytes the encoder may use.
  Bytes dst(c.input.size() + 4, 0xAA);
  // Starts at a value no outcome produces, so a failing encoder must store the 0 itself.
  int32_t encodedLength = -1;
  const auto count = static_cast<int32_t>(c.input.size());
  const int32_t result =
      MIPTRunLengthEncodeBuffer(count, c.input.data(), &encodedLength, dst.data());
  if (c.encoded.empty()) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(encodedLength, 0);
  } else {
    EXPECT_EQ(result, count);
    // Fatal on mismatch, because the next line uses encodedLength as an iterator offset into dst.
    ASSERT_EQ(encodedLength, static_cast<int32_t>(c.encoded.size()));
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + encodedLength), c.encoded);
  }
  EXPECT_EQ(Bytes(dst.end() - 4, dst.end()), Bytes(4, 0xAA)) << "written past the input length";
}

// The run of 200 splits as 127 + 73, hence 0x7F and 0x49. In literalLimit, 508 input bytes become
// 6 for the three runs, 1 + 126 for the full literal record and 2 for the leftover byte, 135 in
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLengthEncode,
    testing::Values(EncodeCase{"tenEqualBytes", repeated(10, 0x41), {0x0A, 0x41}},
                    EncodeCase{"threeDifferentBytesFail", {1, 2, 3}, {}},
                    EncodeCase{"oneByteFails", {7}, {}},
                    // A pair is a 2-byte repeat record.
                    EncodeCase{"pairs", {5, 5, 6, 6, 6}, {0x02, 5, 0x03, 6}},
                    // The check before the (empty) literal scan at the end counts one byte more
                    // than the records: an encoding that would fill the input exactly fails.
                    EncodeCase{"encodingAsLongAsTheInputFails", {5, 5, 6, 6}, {}},
                    // The literal scan stops before the byte that begins the next run.
                    EncodeCase{"literalBetweenRuns",
                               concat({repeated(5, 9), {1, 2}, repeated(4, 3)}),
                               {0x05, 9, 0x82, 1, 2, 0x04, 3}},
                    // A run longer than 127 continues in a second record.
                    EncodeCase{"runOf200", repeated(200, 0xEE), {0x7F, 0xEE, 0x49, 0xEE}},
                    // 126 literal bytes at most; the 127th begins the next record. Long runs pay
                    // for the literals, so the input still compresses.
                    EncodeCase{"literalLimit",
                               concat({repeated(127, 0xF0), repeated(127, 0xF1),
                                       repeated(127, 0xF2), ascending(127)}),
                               concat({{0x7F, 0xF0, 0x7F, 0xF1, 0x7F, 0xF2, 0x80 + 126},
                                       ascending(126),
                                       {0x81, 126}})}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RunLengthEncode, EmptyAndNegativeInputsSucceedWithNothing) {
  Bytes dst(4, 0xAA);
  int32_t encodedLength = -1;
  EXPECT_EQ(MIPTRunLengthEncodeBuffer(0, dst.data(), &encodedLength, dst.data()), 0);
  EXPECT_EQ(encodedLength, 0);
  // A null length pointer is accepted here.
  EXPECT_EQ(MIPTRunLengthEncodeBuffer(-3, dst.data(), nullptr, dst.data()), 0);
  EXPECT_EQ(dst, Bytes(4, 0xAA));
}

struct DecodeCase {
  const char* name;
  Bytes encoded;
  int32_t capacity;
  int32_t result;
  // What dst must begin with, kept apart from result: capacityExceeded answers 0, yet its first
  // record has already been written. It must not be longer than capacity.
  Bytes decoded;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class RunLengthDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(RunLengthDecode, DecodesWithinTheCapacity) {
  const auto& c = GetParam();
  Bytes dst(static_cast<std::size_t>(c.capacity), 0xAA);
  EXPECT_EQ(MIPTRunLengthDecodeBuffer(static_cast<int32_t>(c.encoded.size()), c.encoded.data(),
                                      c.capacity, dst.data()),
            c.result);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.decoded.size())),
            c.decoded);
}

// With capacity 4, the literal record brings the length to 3, and the repeat of 2 would make 5, so
// the call answers 0. Records with a count of 0 add nothing: 0x00 still consumes its value byte,
// while 0x80 is a single byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLengthDecode,
    testing::Values(
        DecodeCase{"literalThenRepeat", {0x83, 1, 2, 3, 0x02, 7}, 16, 5, {1, 2, 3, 7, 7}},
        DecodeCase{"capacityExceeded", {0x83, 1, 2, 3, 0x02, 7}, 4, 0, {1, 2, 3}},
        DecodeCase{"exactCapacity", {0x83, 1, 2, 3, 0x02, 7}, 5, 5, {1, 2, 3, 7, 7}},
        DecodeCase{"emptyRecords", {0x00, 9, 0x80, 0x01, 4}, 4, 1, {4}},
        DecodeCase{"emptyRecordsWithoutRoom", {0x80, 0x00, 9}, 0, 0, {}},
        // A last record cut short is not decoded; the records before it are.
        DecodeCase{"repeatWithoutValue", {0x82, 1, 2, 0x05}, 16, 2, {1, 2}},
        DecodeCase{"literalPastTheEnd", {0x02, 7, 0x85, 1, 2}, 16, 2, {7, 7}},
        DecodeCase{"empty", {}, 16, 0, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RunLengthDecode, NegativeLengthsAndCapacities) {
  const Bytes encoded = {0x02, 7};
  Bytes dst(4, 0xAA);
  EXPECT_EQ(MIPTRunLengthDecodeBuffer(-2, encoded.data(), 4, dst.data()), 0);
  // The record is well formed, so only the negative capacity can stop it.
  EXPECT_EQ(MIPTRunLengthDecodeBuffer(2, encoded.data(), -4, dst.data()), 0);
  EXPECT_EQ(dst, Bytes(4, 0xAA));
}

class RunLengthRoundTrip : public testing::TestWithParam<std::size_t> {};

TEST_P(RunLengthRoundTrip, DecodingGivesTheInputBack) {
  // Runs of varying length with short literal stretches between them.
  const std::size_t n = GetParam();
  Bytes input;
  for (std::size_t i = 0; input.size() < n; ++i) {
    // Run lengths lie between 2 and 301 (2, 39, 76, 113, 150 and so on), so some need several
    // repeat records.
    input.insert(input.end(), 2 + (i * 37) % 300, static_cast<std::uint8_t>(i));
    for (std::size_t k = 0; k < i % 5 && input.size() < n; ++k) {
      input.push_back(static_cast<std::uint8_t>(100 + k));
    }
  }
  // The last run may overshoot n. For n = 5 the input is cut to 0, 0, 1, 1, 1, which encodes to 4
  // bytes and so still succeeds.
  input.resize(n);
  // As long as the input, which is enough because the encoder writes no more than count bytes.
  Bytes encoded(n);
  int32_t encodedLength = 0;
  const auto count = static_cast<int32_t>(n);
  // Fatal on failure, since decoding needs a valid encodedLength; each size in the list must
  // therefore give input that compresses.
  ASSERT_EQ(MIPTRunLengthEncodeBuffer(count, input.data(), &encodedLength, encoded.data()), count);
  Bytes decoded(n);
  // The capacity is exactly the decoded size, so a single surplus byte would turn the result into
  // 0.
  EXPECT_EQ(MIPTRunLengthDecodeBuffer(encodedLength, encoded.data(), count, decoded.data()), count);
  EXPECT_EQ(decoded, input);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLengthRoundTrip, testing::Values(5, 50, 1000, 57600));

} // namespace
