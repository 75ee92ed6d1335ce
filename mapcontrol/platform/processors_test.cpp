/*
 * Checks the usable processor count against one and against the machine's count.
 */
#include "mapcontrol/platform/processors.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::platform {
namespace {

TEST(ProcessorsTest, AtLeastOneAndNoMoreThanTheMachineHas) {
  const int n = UsableProcessorCount();
  EXPECT_GE(n, 1);
  const unsigned machine = std::thread::hardware_concurrency();
  // Zero means that the library cannot tell the count.
  if (machine != 0) {
    EXPECT_LE(static_cast<unsigned>(n), machine);
  }
}

}  // namespace
}  // namespace orvane::platform
