/*
 * Lets two threads decode the same text repeatedly and compares both results with the expected
 * bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "korrin32.h"

// Nothing in this process has decoded before: both threads race to build the decoding table.
TEST(Radix64Threads, TwoThreadsDecodingFirstAtOnceAgree) {
  constexpr int kRounds = 200;
  std::array<std::vector<std::uint8_t>, 2> results;
  std::array<std::thread, 2> threads;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    threads[t] = std::thread([&results, t] {
      std::vector<std::uint8_t> bytes(6);
      for (int round = 0; round < kRounds; ++round) {
        if (MIPTFromBase64(bytes.data(), "+E61-+I4", 8) != 6) {
          return;
        }
      }
      // Stored only after all rounds succeed, so a failed thread leaves an empty vector. Each
      // thread writes its own element, read after join, so no lock is needed.
      results[t] = bytes;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  const std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
}
