#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MaskCase {
  const char* name;
  Bytes previous;
  Bytes current;
  int32_t threshold;
  int32_t longestSuppressed;
  Bytes mask;
  int32_t changed;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.name;
}

class MaskFrame : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskFrame, MarksTheChangesThatAreNotNoise) {
  const auto& c = GetParam();
  Bytes dst(c.current.size(), 0xAA);
  EXPECT_EQ(MIPTMaskFrame(c.previous.data(), c.current.data(),
                          static_cast<int32_t>(c.current.size()), c.threshold, c.longestSuppressed,
                          dst.data()),
            c.changed);
  EXPECT_EQ(dst, c.mask);
}

// The first six bytes are a header, copied and never compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskFrame,
    testing::Values(
        MaskCase{"runOfTwoIsNoise",
                 {0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 50},
                 {1, 2, 3, 4, 5, 6, 50, 90, 90, 50, 50},
                 10,
                 2,
                 {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0},
                 0},
        MaskCase{"runOfThreeStays",
                 {0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 50},
                 {1, 2, 3, 4, 5, 6, 50, 90, 90, 90, 50},
                 10,
                 2,
                 {1, 2, 3, 4, 5, 6, 0, 90, 90, 90, 0},
                 3},
        // Below the threshold is unchanged; exactly the threshold is a change.
        MaskCase{"thresholdIsAChange",
                 {9, 9, 9, 9, 9, 9, 100, 100, 100},
                 {9, 9, 9, 9, 9, 9, 109, 110, 91},
                 10,
                 0,
                 {9, 9, 9, 9, 9, 9, 0, 110, 0},
                 1},
        // A real 0 goes out as 1.
        MaskCase{"zeroIsSentAsOne",
                 {0, 0, 0, 0, 0, 0, 200, 200},
                 {0, 0, 0, 0, 0, 0, 0, 0},
                 10,
                 0,
                 {0, 0, 0, 0, 0, 0, 1, 1},
                 2},
        // A short run at the end of the frame is not ended by an unchanged byte: it stays.
        MaskCase{"runAtTheEndStays",
                 {0, 0, 0, 0, 0, 0, 5, 5},
                 {0, 0, 0, 0, 0, 0, 5, 99},
                 10,
                 5,
                 {0, 0, 0, 0, 0, 0, 0, 99},
                 1},
        MaskCase{"shortFrameIsAllHeader", {1, 2, 3}, {7, 8, 9}, 1, 0, {7, 8, 9}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MaskFrame, ZeroOrNegativeLengthsTouchNothing) {
  Bytes frame(8, 3);
  Bytes dst(8, 0xAA);
  EXPECT_EQ(MIPTMaskFrame(frame.data(), frame.data(), 0, 1, 1, dst.data()), 0);
  EXPECT_EQ(MIPTMaskFrame(frame.data(), frame.data(), -5, 1, 1, dst.data()), 0);
  EXPECT_EQ(dst, Bytes(8, 0xAA));
}

TEST(ApplyMask, RebuildsTheFrameAndClearsOnesInTheMask) {
  const Bytes previous = {0, 0, 0, 0, 0, 0, 10, 20, 30, 40};
  Bytes mask = {1, 2, 3, 4, 5, 6, 0, 77, 1, 0};
  Bytes dst(10, 0xAA);
  EXPECT_EQ(MIPTApplyMask(previous.data(), mask.data(), 10, dst.data()), 2);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 4, 5, 6, 10, 77, 0, 40}));
  EXPECT_EQ(mask, (Bytes{1, 2, 3, 4, 5, 6, 0, 77, 0, 0})) << "the 1 is left as 0 in the mask";
}

TEST(MaskFrame, MaskThenApplyGivesTheCurrentFrameBack) {
  // Stretches of 40 changed bytes (far longer than the noise limit) between unchanged ones; the
  // changed values run through every byte but the unchanged 100.
  Bytes previous(300, 100);
  Bytes current(300, 100);
  for (std::size_t i = 6; i < current.size(); ++i) {
    if ((i / 40) % 2 == 1) {
      current[i] = static_cast<std::uint8_t>(i % 40 == 0 ? 0 : (i * 7) % 100);
    }
  }
  Bytes mask(300);
  const int32_t changed = MIPTMaskFrame(previous.data(), current.data(), 300, 1, 3, mask.data());
  EXPECT_EQ(changed, static_cast<int32_t>(std::count_if(current.begin() + 6, current.end(),
                                                        [](std::uint8_t b) { return b != 100; })));
  Bytes rebuilt(300);
  EXPECT_EQ(MIPTApplyMask(previous.data(), mask.data(), 300, rebuilt.data()), changed);
  for (std::size_t i = 0; i < current.size(); ++i) {
    // A changed 1 comes back as 0, like a changed 0; everything else exactly.
    ASSERT_EQ(rebuilt[i], current[i] == 1 ? 0 : current[i]) << i;
  }
}

} // namespace
