/*
 * Checks the byte-sum, file and copy functions declared in korrin32.h. Each table-driven suite
 * feeds its case struct to one parameterised body, and a name lambda turns the case's name into
 * the test's name. Destinations are mostly filled with 0xAA first, so a byte that still holds 0xAA
 * was not written. The file tests share a fixture that makes a directory before each test and
 * removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length is passed apart from the data, so a case can sum fewer bytes than it holds or pass a
// negative count.
struct ChecksumCase {
  const char* name;
  Bytes data;
  int32_t length;
  int32_t sum;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the struct as raw bytes.
void PrintTo(const ChecksumCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckSum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(CheckSum, SumsModulo256) {
  const auto& c = GetParam();
  EXPECT_EQ(MIPTCheckSum(c.data.data(), c.length), c.sum);
}

// In "wraps", 200 + 100 = 300 and 300 - 256 = 44. In "full", 256 x 255 = 65280 is a multiple of
// 256, so the sum is 0.
INSTANTIATE_TEST_SUITE_P(Cases, CheckSum,
                         testing::Values(ChecksumCase{"wraps", {200, 100}, 2, 44},
                                         ChecksumCase{"lengthLimitsTheSum", {1, 2, 3}, 2, 3},
                                         ChecksumCase{"zeroLength", {9}, 0, 0},
                                         ChecksumCase{"negativeLength", {9}, -1, 0},
                                         ChecksumCase{"full", Bytes(256, 255), 256, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

class BufferFiles : public testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the directory name, so tests of this fixture running at once in
    // separate processes do not share files.
    dir_ =
        std::filesystem::temp_directory_path() /
        ("korrin32_buffers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Runs even when an ASSERT ends the test body early, so no files stay behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns a temporary string. Callers keep it in a variable because the pointer from c_str() is
  // valid only as long as the string.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(BufferFiles, WriteThenReadGivesTheBytesBackUnchanged) {
  // Line ends and zeros pass untranslated.
  const Bytes data = {'a', '\r', '\n', 0, 0xFF, '\n', 0x1A};
  const std::string file = path("frame.bin");
  EXPECT_EQ(MIPTBuffertoFile(data.data(), 7, file.c_str()), 7);
  EXPECT_EQ(std::filesystem::file_size(file), 7u);
  // Larger than the file: a request for 10 bytes must answer the 7 that exist and leave back[7]
  // alone.
  Bytes back(10, 0xAA);
  EXPECT_EQ(MIPTFiletoBuffer(file.c_str(), back.data(), 10), 7);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 7), data);
  EXPECT_EQ(back[7], 0xAA);
  // Smaller than the file: here the count, not the file's end, stops the read.
  Bytes part(3);
  EXPECT_EQ(MIPTFiletoBuffer(file.c_str(), part.data(), 3), 3);
  EXPECT_EQ(part, (Bytes{'a', '\r', '\n'}));
}

TEST_F(BufferFiles, WritingTruncatesAnOlderFile) {
  const std::string file = path("frame.bin");
  const Bytes longer(100, 1);
  // The truncation checks below mean something only if the 100-byte file exists, hence ASSERT.
  ASSERT_EQ(MIPTBuffertoFile(longer.data(), 100, file.c_str()), 100);
  const Bytes shorter = {2, 3};
  EXPECT_EQ(MIPTBuffertoFile(shorter.data(), 2, file.c_str()), 2);
  EXPECT_EQ(std::filesystem::file_size(file), 2u);
  // A write of zero bytes still empties the file, taking it from 2 bytes to 0.
  EXPECT_EQ(MIPTBuffertoFile(shorter.data(), 0, file.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(BufferFiles, AFileThatCannotBeOpenedGivesZero) {
  const Bytes data = {1, 2, 3};
  // SetUp creates only dir_ itself, so the directories in this path do not exist and the open
  // fails.
  const std::string missing = path("no/such/dir/frame.bin");
  EXPECT_EQ(MIPTBuffertoFile(data.data(), 3, missing.c_str()), 0);
  Bytes dst(3, 0xAA);
  EXPECT_EQ(MIPTFiletoBuffer(missing.c_str(), dst.data(), 3), 0);
  EXPECT_EQ(dst, Bytes(3, 0xAA));
  // A null path gives the same answer as a path that cannot be opened.
  EXPECT_EQ(MIPTFiletoBuffer(nullptr, dst.data(), 3), 0);
}

using CopyExport = int32_t (*)(const void*, int32_t, void*);

// The answer and the number of bytes copied are separate fields because some of these functions
// answer 0 even after copying.
struct CopyCase {
  const char* name;
  CopyExport copy;
  int32_t length;
  int32_t result;
  std::size_t copied;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

class Copies : public testing::TestWithParam<CopyCase> {};

TEST_P(Copies, CopyFrontToBackAndAnswer) {
  const auto& c = GetParam();
  const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes dst(8, 0xAA);
  EXPECT_EQ(c.copy(src.data(), c.length, dst.data()), c.result);
  for (std::size_t i = 0; i < dst.size(); ++i) {
    // The source values 1 to 8 never equal 0xAA, so an untouched byte cannot pass for a copied
    // one.
    EXPECT_EQ(dst[i], i < c.copied ? src[i] : 0xAA) << i;
  }
}

// The two MIPT functions answer the length they were given, even -2, while the other three answer
// 0. A negative length copies nothing in either group.
INSTANTIATE_TEST_SUITE_P(Cases, Copies,
                         testing::Values(CopyCase{"stringToByte", MIPTStringtoByte, 5, 5, 5},
                                         CopyCase{"byteToString", MIPTBytetoString, 8, 8, 8},
                                         CopyCase{"stringToByteNegative", MIPTStringtoByte, -2, -2,
                                                  0},
                                         CopyCase{"longToByte", LongtoByte, 4, 0, 4},
                                         CopyCase{"byteToLong", BytetoLong, 8, 0, 8},
                                         CopyCase{"byteToByte", BytetoByte, 3, 0, 3},
                                         CopyCase{"byteToByteZero", BytetoByte, 0, 0, 0},
                                         CopyCase{"longToByteNegative", LongtoByte, -8, 0, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StringtoLong, CopiesTheSmallerOfLengthAndMaximum) {
  const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes dst(8, 0xAA);
  EXPECT_EQ(MIPTStringtoLong(src.data(), 6, dst.data(), 3), 3);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(MIPTStringtoLong(src.data(), 2, dst.data(), 8), 2);
  // The smaller of -1 and 8 is -1, and it comes back as the answer.
  EXPECT_EQ(MIPTStringtoLong(src.data(), -1, dst.data(), 8), -1);
  EXPECT_EQ(MIPTStringtoLong(src.data(), 8, dst.data(), 0), 0);
}

// The first number goes into src[0]; the length counts bytes, not 32-bit numbers.
struct LongtoStringCase {
  const char* name;
  int32_t first;
  int32_t length;
  int32_t result;
  bool copies;
};

void PrintTo(const LongtoStringCase& c, std::ostream* os) {
  *os << c.name;
}

class LongtoString : public testing::TestWithParam<LongtoStringCase> {};

TEST_P(LongtoString, RefusesImplausibleCalls) {
  const auto& c = GetParam();
  // 5001 numbers are 20004 bytes, enough for the longest accepted copy of 20000.
  std::vector<int32_t> src(5001, 0x01020304);
  src[0] = c.first;
  std::vector<std::uint8_t> dst(20000, 0xAA);
  EXPECT_EQ(MIPTLongtoString(src.data(), c.length, dst.data()), c.result);
  // The first byte of a copied 7 is 7 or 0, depending on byte order, and never 0xAA.
  const bool touched = dst[0] != 0xAA;
  EXPECT_EQ(touched, c.copies);
  if (c.copies) {
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), static_cast<std::size_t>(c.length)), 0);
    // The "longest" case fills dst completely, so there is no byte after the copy to check.
    if (static_cast<std::size_t>(c.length) < dst.size()) {
      EXPECT_EQ(dst[static_cast<std::size_t>(c.length)], 0xAA);
    }
  }
}

// The first number is judged before the length: 0 with length -5 gives -1, whereas 7 with length
// -9 gives the length back.
INSTANTIATE_TEST_SUITE_P(Cases, LongtoString,
                         testing::Values(LongtoStringCase{"copies", 7, 12, 12, true},
                                         LongtoStringCase{"longest", 7, 20000, 20000, true},
                                         LongtoStringCase{"tooLongForTheCopy", 7, 20001, -1, false},
                                         LongtoStringCase{"tooLongAtAll", 7, 32001, -1, false},
                                         LongtoStringCase{"firstNumberZero", 0, 12, -1, false},
                                         LongtoStringCase{"firstNumberZeroAnyLength", 0, -5, -1,
                                                          false},
                                         LongtoStringCase{"firstNumberNegative", -3, 12, -1, false},
                                         LongtoStringCase{"zeroLength", 7, 0, 0, false},
                                         LongtoStringCase{"negativeLength", 7, -9, -9, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The parameterised tests are registered as Cases/LongtoString, so this plain test can use the
// same suite name.
TEST(LongtoString, AnAbsentSourceIsRefused) {
  char dst[4] = {};
  EXPECT_EQ(MIPTLongtoString(nullptr, 4, dst), -1);
}

} // namespace
