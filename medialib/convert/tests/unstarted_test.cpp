#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korrin32.h"

// A process of its own that never calls StartServer: the grey tables are still all zeros.
TEST(GreyBeforeStartServer, EveryPixelIsBlackButTheCountsHold) {
  const std::vector<std::uint8_t> src = {0x00, 0x12, 0x3F, 0xFF};
  std::vector<std::uint8_t> dst(24, 0xAA);
  EXPECT_EQ(MIPTQuick4to24(src.data(), 4, dst.data()), 24);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(24, 0));
  dst.assign(12, 0xAA);
  EXPECT_EQ(MIPTQuick6to24(src.data(), 4, dst.data()), 12);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(12, 0));
  // Long enough for the wide steps, which must not take the levels from anywhere but the table.
  std::vector<std::uint8_t> frame(1000);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<std::uint8_t>(i * 37);
  }
  dst.assign(3000, 0xAA);
  EXPECT_EQ(MIPTQuick6to24(frame.data(), 1000, dst.data()), 3000);
  EXPECT_EQ(dst, std::vector<std::uint8_t>(3000, 0));
}
