/*
 * Checks the in-memory file system through its public calls. One test follows a file's bytes from
 * writing to mapping and positioned reads, then replaces the file while it is open; the other
 * follows a missing file, then a folder's stamp through writes and a removal. The steps depend on
 * their order, since later ones compare against what earlier ones opened or stamped.
 */
#include "mapcontrol/platform/testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::platform::testing {
namespace {

TEST(MemoryFileSystemTest, ServesTheBytesItWasGiven) {
  MemoryFileSystem files;
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
  files.Write(u"/c/a.mul", bytes);
  EXPECT_TRUE(files.Exists(u"/c/a.mul"));
  EXPECT_FALSE(files.Exists(u"/c/A.mul"));

  std::unique_ptr<MappedFile> mapped;
  ASSERT_TRUE(files.Map(u"/c/a.mul", mapped));
  EXPECT_EQ(std::vector<std::uint8_t>(mapped->bytes().begin(), mapped->bytes().end()), bytes);
  EXPECT_EQ(mapped->Stamp()->size, 5u);

  std::unique_ptr<PositionedFile> opened;
  ASSERT_TRUE(files.Open(u"/c/a.mul", opened));
  // Filled with 9 so that bytes the read leaves alone can be told from those it wrote.
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  std::size_t read = 0;
  ASSERT_TRUE(opened->ReadAt(3, buffer, 4, read));
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(buffer[2], 9) << "beyond the count untouched";
  // Offset 5 is exactly the end: the read succeeds and reports nothing read.
  ASSERT_TRUE(opened->ReadAt(5, buffer, 1, read));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(opened->Size(), 5u);

  // A replaced file is new to the next open; what is open keeps its bytes.
  files.Write(u"/c/a.mul", std::vector<std::uint8_t>{7});
  EXPECT_EQ(mapped->size(), 5u);
  std::unique_ptr<MappedFile> again;
  ASSERT_TRUE(files.Map(u"/c/a.mul", again));
  EXPECT_EQ(again->size(), 1u);
  EXPECT_NE(again->Stamp(), mapped->Stamp());

  files.Write(u"/c/empty.mul", {});
  ASSERT_TRUE(files.Map(u"/c/empty.mul", again));
  EXPECT_EQ(again->data(), nullptr);
  EXPECT_EQ(again->size(), 0u);
}

TEST(MemoryFileSystemTest, AMissingFileIsNotFoundAndFoldersChange) {
  MemoryFileSystem files;
  std::unique_ptr<PositionedFile> opened;
  const base::Status missing = files.Open(u"/c/missing.mul", opened);
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_EQ(missing.path(), u"/c/missing.mul");
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(files.FolderStamp(u"/c/"), std::nullopt);

  files.Write(u"/c/a.mul", std::vector<std::uint8_t>{1});
  // Asked without the trailing separator, which must name the same folder as with it.
  const auto first = files.FolderStamp(u"/c");
  ASSERT_TRUE(first);
  EXPECT_EQ(files.FolderStamp(u"/c/"), first);
  files.Write(u"/d/b.mul", std::vector<std::uint8_t>{1});
  EXPECT_EQ(files.FolderStamp(u"/c/"), first) << "another folder changed";
  files.Remove(u"/c/a.mul");
  // The stamp goes from one file at change 1 to no files at change 3; change 2 was the write to
  // the other folder.
  EXPECT_NE(files.FolderStamp(u"/c/"), first);
  EXPECT_FALSE(files.Exists(u"/c/a.mul"));
}

}  // namespace
}  // namespace orvane::platform::testing
