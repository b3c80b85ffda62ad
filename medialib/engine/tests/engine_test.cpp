#include <gtest/gtest.h>

#include "korrin32.h"

// The engine cannot be restarted within a process, so the whole life cycle is one test.
TEST(Engine, CheckServerCannotTellStartedFromLoadedButSeesTheStop) {
  EXPECT_EQ(CheckServer(), 0);
  EXPECT_EQ(StartServer(), 0);
  EXPECT_EQ(CheckServer(), 0);
  EXPECT_EQ(StopServer(), 0);
  EXPECT_EQ(CheckServer(), 2);
  EXPECT_EQ(StopServer(), 0) << "a second stop must be harmless";
  EXPECT_EQ(CheckServer(), 2);
}
