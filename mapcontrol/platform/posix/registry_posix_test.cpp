#include <gtest/gtest.h>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform {
namespace {

TEST(SystemRegistryTest, OpensNoKey) {
  for (const auto* name : {u"", u"SOFTWARE", u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"}) {
    EXPECT_EQ(SystemRegistry().OpenKey(name), nullptr);
  }
}

}  // namespace
}  // namespace orvane::platform
