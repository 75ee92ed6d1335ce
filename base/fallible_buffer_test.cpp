#include "base/fallible_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvane::base {
namespace {

std::vector<int> Contents(const FallibleBuffer<int>& b) { return std::vector<int>(b.begin(), b.end()); }

TEST(FallibleBuffer, GrowsAppendsAndErases) {
  FallibleBuffer<int> b;
  EXPECT_TRUE(b.empty());
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(b.TryPushBack(i));
  ASSERT_EQ(b.size(), 100u);
  EXPECT_EQ(b[99], 99);
  b.Erase(0);
  b.Erase(50);
  EXPECT_EQ(b.size(), 98u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[50], 52);
  const int tail[] = {7, 8};
  ASSERT_TRUE(b.TryAssign(tail));
  EXPECT_EQ(Contents(b), (std::vector<int>{7, 8}));
  ASSERT_TRUE(b.TryResize(4, -1));
  EXPECT_EQ(Contents(b), (std::vector<int>{7, 8, -1, -1}));
  FallibleBuffer<int> moved(std::move(b));
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(Contents(moved), (std::vector<int>{7, 8, -1, -1}));
}

// A size no allocation can hold is refused, and the buffer keeps what it had.
TEST(FallibleBuffer, RefusesWhatCannotBeHeldAndKeepsItsContents) {
  FallibleBuffer<std::uint64_t> b;
  ASSERT_TRUE(b.TryPushBack(5));
  // One past the most elements a size_t of bytes can count: the byte count
  // wraps to 0.
  EXPECT_FALSE(b.TryReserve(SIZE_MAX / sizeof(std::uint64_t) + 1));
  EXPECT_FALSE(b.TryReserve(SIZE_MAX / 4));
  EXPECT_FALSE(b.TryResize(SIZE_MAX));
  EXPECT_FALSE(b.TryAppend(b.data(), SIZE_MAX));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], 5u);
}

}  // namespace
}  // namespace orvane::base
