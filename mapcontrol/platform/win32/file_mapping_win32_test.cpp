#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/testing/temp_dir.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/testing/test_files.h"

namespace orvane::platform {
namespace {

// A mapping admits no writer, so its bytes cannot change while it is read.
TEST(MappedFileWin32Test, WritersAndMappingsExcludeEachOther) {
  ::orvane::testing::TempDir dir;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  const auto path = dir.Write(u"a.mul", bytes);
  {
    SystemMappedFile file;
    ASSERT_TRUE(file.Open(path));
    testing::SharedWriter writer(path);
    EXPECT_FALSE(writer.is_open());
  }
  testing::SharedWriter writer(path);
  ASSERT_TRUE(writer.is_open());
  SystemMappedFile file;
  EXPECT_FALSE(file.Open(path));
  EXPECT_FALSE(file.is_open());
}

}  // namespace
}  // namespace orvane::platform
