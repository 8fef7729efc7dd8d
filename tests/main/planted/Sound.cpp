// A test of a planted program: only configured, never built.
#include <gtest/gtest.h>

TEST(Planted, Passes) { EXPECT_EQ(1 + 1, 2); }
