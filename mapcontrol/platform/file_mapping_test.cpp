/*
 * Exercises SystemMappedFile against real files in a temporary folder: what opens, what is
 * refused, and when the file is let go. Most tests write a file from Pattern, open it and compare
 * the mapped bytes with the ones written, while ExpectClosed describes the state that a failed
 * open, a move or Close must leave behind. The file checks and the failure details go through
 * CountingFileSystem, which also shows how many opens were attempted.
 */
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/file_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {
namespace {

using ::orvane::testing::TempDir;

// The term i * 7 repeats every 256 bytes, so i >> 8 is added to tell the blocks apart: byte 0 is
// 0, byte 256 is 1 and byte 4096 is 16. A page mapped at the wrong place therefore shows.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  return bytes;
}

// Copies the bytes out, so the result stays valid after the file is closed; an empty mapping gives
// an empty vector.
std::vector<std::uint8_t> Bytes(const SystemMappedFile& file) {
  return {file.bytes().begin(), file.bytes().end()};
}

// Also used on objects that were moved from, which must look the same as closed ones.
void ExpectClosed(const SystemMappedFile& file) {
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.data(), nullptr);
  EXPECT_EQ(file.size(), 0u);
}

TEST(MappedFileTest, MapsExistingFilesWhole) {
  TempDir dir;
  // Sizes around a page, and a name that needs more than ASCII (with a
  // character outside the basic plane) on its way to the system.
  const struct {
    std::u16string name;
    std::size_t size;
  } cases[] = {
      {u"one.mul", 1},
      {u"page.mul", 4096},
      {u"odd.mul", 4097 + 3},
      {u"map\u00FC \U0001D11E.mul", 196},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(c.name));
    const auto bytes = Pattern(c.size);
    const auto path = dir.Write(c.name, bytes);
    SystemMappedFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.is_open());
    // Stops here on a null mapping, before the bytes are compared.
    ASSERT_NE(file.data(), nullptr);
    EXPECT_EQ(Bytes(file), bytes);
  }
}

TEST(MappedFileTest, EmptyFileOpensWithoutMapping) {
  TempDir dir;
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"empty.mul", {})));
  // With no data and size 0, is_open() is what tells an empty file from a closed object.
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(file.data(), nullptr);
  EXPECT_EQ(file.size(), 0u);
  EXPECT_TRUE(file.bytes().empty());
}

TEST(MappedFileTest, RefusesWhatIsNoExistingFile) {
  TempDir dir;
  const auto present = dir.Write(u"map0.mul", Pattern(16));
  dir.MakeDirectory(u"folder");
  const std::u16string paths[] = {
      dir.PathOf(u"missing.mul"),
      dir.PathOf(u"folder"),
      dir.PathOf(u"nofolder") + PathSeparator() + u"map0.mul",
      u"",
      // Cut at the NUL this would name the existing file.
      present + std::u16string(1, u'\0') + u"x",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(base::Utf16ToUtf8(path));
    SystemMappedFile file;
    EXPECT_FALSE(file.Open(path));
    // A refused open must leave the object closed, with no handle or pointer half set.
    ExpectClosed(file);
  }
  // Nothing was created by the attempts.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.PathOf(u"missing.mul"))));
}

TEST(MappedFileTest, NamesMatchWithoutRegardToCase) {
  // Installed clients name their files in mixed case; the control asks for
  // fixed names. Folders match the same way.
  TempDir dir;
  dir.MakeDirectory(u"Client");
  const std::vector<std::uint8_t> bytes = Pattern(100);
  dir.Write(u"Client/Map0.MUL", bytes);
  // The exact name, an all-lowercase path and one with the folder in capitals must reach the same
  // file.
  for (const auto* name : {u"Client/Map0.MUL", u"client/map0.mul", u"CLIENT/MAP0.mul"}) {
    SystemMappedFile file;
    ASSERT_TRUE(file.Open(dir.PathOf(name))) << base::Utf16ToUtf8(name);
    EXPECT_EQ(Bytes(file), bytes);
  }
  // Ignoring case must not loosen the match further: another map number is still missing.
  SystemMappedFile missing;
  EXPECT_FALSE(missing.Open(dir.PathOf(u"client/map1.mul")));
}

TEST(FileExistsTest, FilesButNotFoldersAndNotWhatIsMissing) {
  TempDir dir;
  dir.MakeDirectory(u"Client");
  dir.Write(u"Client/Map0LegacyMUL.uop", Pattern(4));
  // Asked through the file system service so that the opens can be counted; the last check calls
  // the free function, which gets no listings and looks by itself.
  testing::CountingFileSystem files;
  EXPECT_TRUE(files.Exists(dir.PathOf(u"Client/Map0LegacyMUL.uop")));
  EXPECT_TRUE(files.Exists(dir.PathOf(u"client/map0legacymul.uop")));
  EXPECT_FALSE(files.Exists(dir.PathOf(u"Client")));
  EXPECT_FALSE(files.Exists(dir.PathOf(u"Client/map2LegacyMUL.uop")));
  EXPECT_FALSE(files.Exists(u""));
  // The path continues after a NUL; stopping there would find the existing file and wrongly answer
  // true.
  EXPECT_FALSE(files.Exists(dir.PathOf(u"Client/Map0LegacyMUL.uop") + std::u16string(1, u'\0') + u"x"));
  EXPECT_EQ(files.opens(), 0u) << "asking opens nothing";
  EXPECT_TRUE(IsExistingFile(dir.PathOf(u"Client/Map0LegacyMUL.uop")));
}

TEST(MappedFileTest, StampTellsTheSizeAndChangesWithTheFile) {
  TempDir dir;
  const std::u16string path = dir.Write(u"a.mul", Pattern(300));
  SystemMappedFile file;
  // A closed object has no file to ask, so it gives no stamp.
  EXPECT_FALSE(file.Stamp());
  ASSERT_TRUE(file.Open(path));
  const std::optional<FileStamp> first = file.Stamp();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 300u);
  // Closed before the rewrite, because Windows does not let a file be opened for writing while it
  // is mapped.
  file.Close();
  // One byte longer than before, so the stamps differ by size even if the clock has not moved on
  // between the two writes.
  dir.Write(u"a.mul", Pattern(301));
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Stamp());
  EXPECT_NE(*file.Stamp(), *first);
}

TEST(MappedFileTest, PathsJoinWithThePlatformSeparator) {
  TempDir dir;
  const auto bytes = Pattern(5);
  dir.MakeDirectory(u"sub");
  // Written through std::filesystem and opened through PathSeparator(), so the two ways of joining
  // a path have to agree on the same file.
  dir.Write(std::filesystem::path(u"sub").append(u"f.mul").u16string(), bytes);
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(dir.Text() + PathSeparator() + u"sub" + PathSeparator() + u"f.mul"));
  EXPECT_EQ(Bytes(file), bytes);
}

// A refused open says which file and why; the counting file system of the
// tests counts every attempt, refused or not.
TEST(MappedFileTest, FailuresCarryThePathAndTheSystemsError) {
  TempDir dir;
  const auto present = dir.Write(u"a.mul", Pattern(8));
  const auto empty = dir.Write(u"b.mul", {});
  const struct {
    std::u16string path;
    bool opens;
    base::StatusKind kind;
  } cases[] = {{present, true, base::StatusKind::kOk},
               {empty, true, base::StatusKind::kOk},
               {dir.PathOf(u"missing.mul"), false, base::StatusKind::kNotFound},
               {dir.Text(), false, base::StatusKind::kNotARegularFile},
               {present + std::u16string(1, u'\0'), false, base::StatusKind::kOther}};
  testing::CountingFileSystem files;
  for (const auto& c : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(c.path));
    // The count is compared with its value just before the call, so each case stands alone and a
    // refused attempt must add exactly one.
    const auto before = files.opens();
    std::unique_ptr<MappedFile> file;
    const base::Status status = files.Map(c.path, file);
    EXPECT_EQ(files.opens(), before + 1);
    EXPECT_EQ(status.ok(), c.opens);
    EXPECT_EQ(status.kind(), c.kind) << base::Utf16ToUtf8(status.ToString());
    EXPECT_EQ(file != nullptr, c.opens);
    // The path, the operation and the system's error are checked for refused opens only.
    if (c.opens) continue;
    EXPECT_EQ(status.path(), c.path);
    EXPECT_EQ(status.operation(), u"open");
    EXPECT_NE(status.systemError(), 0u);
    EXPECT_FALSE(status.systemMessage().empty());
  }
}

TEST(MappedFileTest, FailedOpenClosesThePreviousFile) {
  TempDir dir;
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", Pattern(8))));
  // The same object is reused: the earlier mapping must be gone even though nothing takes its
  // place.
  EXPECT_FALSE(file.Open(dir.PathOf(u"missing.mul")));
  ExpectClosed(file);
}

TEST(MappedFileTest, ReopenReplacesTheMapping) {
  TempDir dir;
  const auto first = Pattern(10);
  const auto second = std::vector<std::uint8_t>{9, 8, 7};
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", first)));
  // Opened without a Close in between. The second file is shorter, so a size kept from the first
  // would show as well.
  ASSERT_TRUE(file.Open(dir.Write(u"b.mul", second)));
  EXPECT_EQ(Bytes(file), second);
}

TEST(MappedFileTest, MovesCarryTheMapping) {
  TempDir dir;
  const auto bytes = Pattern(100);
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", bytes)));

  SystemMappedFile moved(std::move(file));
  // Reading the source after the move is intended: the move operations promise to leave it closed,
  // so that it does not release what the new owner holds.
  ExpectClosed(file);
  EXPECT_EQ(Bytes(moved), bytes);

  SystemMappedFile assigned;
  // The target already holds another file, so the assignment has to release that one before it
  // takes over the 100 bytes.
  ASSERT_TRUE(assigned.Open(dir.Write(u"b.mul", Pattern(3))));
  assigned = std::move(moved);
  ExpectClosed(moved);
  EXPECT_EQ(Bytes(assigned), bytes);
}

TEST(MappedFileTest, CloseReleasesTheFile) {
  TempDir dir;
  const auto path = dir.Write(u"a.mul", Pattern(64));
  SystemMappedFile file;
  ASSERT_TRUE(file.Open(path));
  file.Close();
  ExpectClosed(file);
  // A second Close must do no harm, since the destructor closes again after an explicit Close.
  file.Close();
  ExpectClosed(file);
  // Windows refuses to delete a file that is still open or mapped.
  EXPECT_TRUE(std::filesystem::remove(std::filesystem::path(path)));
}

TEST(MappedFileTest, DestructionReleasesTheFile) {
  TempDir dir;
  const auto path = dir.Write(u"a.mul", Pattern(64));
  {
    // The inner scope ends the object's life before the file is removed; no Close is called, so
    // the release is left to the destructor.
    SystemMappedFile file;
    ASSERT_TRUE(file.Open(path));
  }
  EXPECT_TRUE(std::filesystem::remove(std::filesystem::path(path)));
}

TEST(MappedFileTest, SharesTheFileWithOtherReaders) {
  TempDir dir;
  const auto bytes = Pattern(32);
  const auto path = dir.Write(u"a.mul", bytes);
  // Both mappings are open at the same time, so the second Open succeeds only if the first admits
  // other readers.
  SystemMappedFile first, second;
  ASSERT_TRUE(first.Open(path));
  ASSERT_TRUE(second.Open(path));
  EXPECT_EQ(Bytes(first), bytes);
  EXPECT_EQ(Bytes(second), bytes);
}

}  // namespace
}  // namespace orvane::platform
