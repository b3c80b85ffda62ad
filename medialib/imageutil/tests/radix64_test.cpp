/*
 * Checks the conversion between bytes and a text form that writes three bytes as four characters
 * of six bits each, where '+' stands for 0 and 'z' for 63. Unlike common Base64 it has no '='
 * padding: a short last group is filled up with zero bits, so the caller must remember the real
 * length. Tables fix the results of each direction, including full buffers and invalid characters,
 * and a round trip joins the two.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct EncodeCase {
  const char* name;
  Bytes input;
  // Limits the characters without the terminating zero, so the buffer must hold one more.
  int32_t maximum;
  std::string text;
  bool terminated;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

class ToBase64 : public testing::TestWithParam<EncodeCase> {};

TEST_P(ToBase64, WritesFourCharactersPerGroupWithinTheMaximum) {
  const auto& c = GetParam();
  // One spare character for the terminating zero and one that must stay '#'.
  std::vector<char> text(static_cast<std::size_t>(c.maximum) + 2, '#');
  EXPECT_EQ(
      MIPTToBase64(text.data(), c.input.data(), static_cast<int32_t>(c.input.size()), c.maximum),
      static_cast<int32_t>(c.text.size()));
  EXPECT_EQ(std::string(text.data(), c.text.size()), c.text);
  EXPECT_EQ(text[c.text.size()], c.terminated ? '\0' : '#');
  EXPECT_EQ(text.back(), '#') << "written past maximum + 1";
}

// The bytes 1, 2, 3 split into the six-bit values 0, 16, 8, 3, written as "+E61". A lone 0xFF
// gives 63 and 48, then two zeros: "zk++".
INSTANTIATE_TEST_SUITE_P(
    Cases, ToBase64,
    testing::Values(EncodeCase{"zeros", {0, 0, 0}, 4, "++++", true},
                    EncodeCase{"ones", {0xFF, 0xFF, 0xFF}, 4, "zzzz", true},
                    EncodeCase{"maximumTooSmall", {0, 0, 0}, 3, "", false},
                    // The second group does not fit: stop without the terminating zero.
                    EncodeCase{"stopsBeforeAGroup", {1, 2, 3, 4, 5, 6}, 7, "+E61", false},
                    EncodeCase{"twoGroups", {1, 2, 3, 4, 5, 6}, 8, "+E61-+I4", true},
                    // Missing bytes of the last group count as 0.
                    EncodeCase{"oneByteTail", {0xFF}, 4, "zk++", true},
                    EncodeCase{"twoByteTail", {0xFF, 0xFF}, 100, "zzw+", true},
                    EncodeCase{"empty", {}, 0, "", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ToBase64, NegativeMaximumWritesNothing) {
  const Bytes src = {1, 2, 3};
  char text[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(MIPTToBase64(text, src.data(), 3, -1), 0);
  EXPECT_EQ(text[0], '#');
}

struct DecodeCase {
  const char* name;
  std::string text;
  Bytes bytes;
  // When an invalid character stops decoding, this is the decoded bytes plus the characters left
  // unread, so it can exceed the size of the bytes field.
  int32_t result;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class FromBase64 : public testing::TestWithParam<DecodeCase> {};

TEST_P(FromBase64, DecodesGroupsUntilAnInvalidCharacter) {
  const auto& c = GetParam();
  // Three bytes for each group begun, plus one that must stay 0xAA.
  Bytes dst(3 * ((c.text.size() + 3) / 4) + 1, 0xAA);
  EXPECT_EQ(MIPTFromBase64(dst.data(), c.text.data(), static_cast<int32_t>(c.text.size())),
            c.result);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.bytes.size())), c.bytes);
  EXPECT_EQ(dst[c.bytes.size()], 0xAA);
}

// Two characters carry 12 bits, enough for one byte, and the other 4 bits are dropped; a single
// character has only 6 bits and gives no byte. 0xFA without its top bit is 0x7A, the character
// 'z'.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromBase64,
    testing::Values(DecodeCase{"zeros", "++++", {0, 0, 0}, 3}, DecodeCase{"zz", "zz", {0xFF}, 1},
                    DecodeCase{"twoGroups", "+E61-+I4", {1, 2, 3, 4, 5, 6}, 6},
                    DecodeCase{"single", "z", {}, 0},
                    // Top bit set: like the same character without it.
                    DecodeCase{"highBit", "\xFA\xFA", {0xFF}, 1},
                    // The invalid '=' ends the group with -1 added in: "z=" is 63 x 64 - 1 = 4031,
                    // shifted by 12 that gives the byte 0xFB. Decoding stops; 2 characters remain.
                    DecodeCase{"invalidEndsDecoding", "z=zzzz", {0xFB}, 1 + 4},
                    // The first group is whole; "zz=" is (63 x 64 + 63) x 64 - 1, shifted by 6:
                    // the bytes 0xFF 0xEF.
                    DecodeCase{"invalidInSecondGroup", "++++zz=z", {0, 0, 0, 0xFF, 0xEF}, 5 + 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FromBase64, ZeroOrNegativeCountsGiveZero) {
  Bytes dst(3, 0xAA);
  EXPECT_EQ(MIPTFromBase64(dst.data(), "++++", 0), 0);
  EXPECT_EQ(MIPTFromBase64(dst.data(), "++++", -4), 0);
  EXPECT_EQ(dst, Bytes(3, 0xAA));
}

class Radix64RoundTrip : public testing::TestWithParam<int> {};

TEST_P(Radix64RoundTrip, DecodingTheTextGivesTheBytesBack) {
  const int n = GetParam();
  Bytes input(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    input[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 53 + 1);
  }
  // Four characters for each group begun: 4 bytes need 8 characters, 1000 bytes need 1336.
  const int32_t maximum = 4 * ((n + 2) / 3);
  std::vector<char> text(static_cast<std::size_t>(maximum) + 1);
  ASSERT_EQ(MIPTToBase64(text.data(), input.data(), n, maximum), maximum);
  EXPECT_EQ(std::strlen(text.data()), static_cast<std::size_t>(maximum));
  Bytes decoded(static_cast<std::size_t>(3 * maximum / 4));
  // The decoder cannot tell filler from data, so 4 bytes come back as 6. The resize below drops
  // the added zeros.
  EXPECT_EQ(MIPTFromBase64(decoded.data(), text.data(), maximum), 3 * maximum / 4);
  decoded.resize(input.size());
  EXPECT_EQ(decoded, input);
}

// 3, 4 and 5 cover every remainder of a division by three.
INSTANTIATE_TEST_SUITE_P(Cases, Radix64RoundTrip, testing::Values(3, 4, 5, 96, 1000));

} // namespace
