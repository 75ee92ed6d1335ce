#include <gtest/gtest.h>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform {
namespace {

TEST(SystemRegistryTest, OpensNoKey) {
  for (const auto* name : {u"", u"SOFTWARE", u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion"}) {
    EXPECT_EQ(SystemRegistry().OpenKey(name), nullptr);
  }
}

}  // namespace
}  // namespace orvane::platform
