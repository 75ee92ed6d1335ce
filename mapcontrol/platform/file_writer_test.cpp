/*
 * Exercises WriteWholeFile by reading back what it left on disk. One test writes, replaces and
 * empties files, another provokes failures and checks the reported operation, and a POSIX one
 * writes to devices. Listing the folder afterwards shows whether a temporary file stayed behind.
 */
#include "mapcontrol/platform/file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/testing/temp_dir.h"

namespace orvane::platform {
namespace {

using ::orvane::testing::TempDir;

// A file that cannot be opened also gives an empty vector, so emptiness alone does not prove that
// the file exists.
std::vector<std::uint8_t> Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder, to see that no temporary file is left behind.
std::vector<std::filesystem::path> Names(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(FileWriterTest, WritesANewFileAndReplacesAnOldOne) {
  TempDir dir;
  // The second content is far shorter, so any tail left from the first would show.
  const std::vector<std::uint8_t> first(100000, 7), second{1, 2, 3};
  ASSERT_TRUE(WriteWholeFile(dir.PathOf("out.png"), first));
  EXPECT_EQ(Contents(dir.path() / "out.png"), first);
  ASSERT_TRUE(WriteWholeFile(dir.PathOf("out.png"), second));
  EXPECT_EQ(Contents(dir.path() / "out.png"), second);
  ASSERT_TRUE(WriteWholeFile(dir.PathOf("empty.bmp"), {}));
  EXPECT_TRUE(Contents(dir.path() / "empty.bmp").empty());
  // Exactly out.png and empty.bmp: a third name would be a leftover temporary, a single one would
  // mean the empty file was never made.
  EXPECT_EQ(Names(dir.path()).size(), 2u);
}

TEST(FileWriterTest, AFailureNamesTheOperationAndLeavesNoFile) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  const base::Status missingFolder = WriteWholeFile(dir.PathOf("no-such-folder/out.png"), bytes);
  EXPECT_FALSE(missingFolder);
  EXPECT_EQ(missingFolder.operation(), u"create");
  EXPECT_NE(missingFolder.systemError(), 0u);

  dir.MakeDirectory("folder");
  const base::Status folder = WriteWholeFile(dir.PathOf("folder"), bytes);
  EXPECT_FALSE(folder);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
  // Neither failure added a name, and the folder was not replaced.
  EXPECT_EQ(Names(dir.path()), std::vector<std::filesystem::path>{"folder"});
}

#ifndef _WIN32
// A device is written in place, and its refusal is the write's failure.
TEST(FileWriterTest, AFullDeviceFailsTheWrite) {
  const base::Status full = WriteWholeFile(u"/dev/full", std::vector<std::uint8_t>(10, 1));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.operation(), u"write");
  EXPECT_EQ(full.path(), u"/dev/full");
  // Still a device, so no regular file was renamed over it.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_TRUE(WriteWholeFile(u"/dev/null", std::vector<std::uint8_t>(10, 1)));
}
#endif

}  // namespace
}  // namespace orvane::platform
