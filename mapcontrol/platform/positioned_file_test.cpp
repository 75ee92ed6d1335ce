/*
 * Checks SystemPositionedFile against real files in a temporary folder, and opening through a
 * CountingFileSystem as well. Files are filled by Pattern, so a byte's value shows which position
 * it came from, and buffers are prefilled with kUntouched, so a write beyond the reported count
 * shows. ReadCount wraps the reads that must succeed, while tests of refusals call ReadAt directly
 * to look at the status. SharedWriter plays another user of the same file, whose appends must
 * become visible through a file opened earlier.
 */
#include "mapcontrol/platform/positioned_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {
namespace {

using testing::SharedWriter;

// What a read that must not fail gave.
std::size_t ReadCount(PositionedFile& file, std::uint64_t offset, void* buffer, std::size_t count) {
  // Starts at a value no correct read can give, so a ReadAt that forgets to set it is caught by
  // the callers' comparisons.
  std::size_t read = count + 1;
  const base::Status status = file.ReadAt(offset, buffer, count, read);
  EXPECT_TRUE(status) << base::Utf16ToUtf8(status.ToString());
  return read;
}
using ::orvane::testing::TempDir;

constexpr std::uint8_t kUntouched = 0xA5;

// Byte i is seed + 13 * i modulo 256, so seed 1 gives 1, 14, 27 and so on. As 13 is odd, values
// repeat only after 256 bytes, and a read from a wrong offset in these small files gives different
// bytes.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
  return bytes;
}

TEST(PositionedFileTest, ReadsAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  const auto content = Pattern(100);
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", content)));
  ASSERT_EQ(file.Size(), 100u);

  const struct {
    std::uint64_t offset;
    std::size_t count;
    std::size_t expected;
  } cases[] = {
      {0, 100, 100},  {0, 1, 1},   {37, 12, 12},      {99, 1, 1},
      {90, 20, 10},   {0, 150, 100},  // short reads at the end
      {100, 1, 0},    {101, 4, 0}, {1u << 20, 8, 0},  // at and past the end
      {50, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", count " << c.count);
    // The 8 extra bytes catch a read that runs past the count. For offset 90 and count 20, the
    // first 10 bytes must be content 90 to 99 and the other 18 must stay kUntouched.
    std::vector<std::uint8_t> buffer(c.count + 8, kUntouched);
    ASSERT_EQ(ReadCount(file, c.offset, buffer.data(), c.count), c.expected);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const auto want = i < c.expected ? content[c.offset + i] : kUntouched;
      ASSERT_EQ(buffer[i], want) << "at byte " << i;
    }
  }
}

TEST(PositionedFileTest, OffsetsNoFileReachesReadNothing) {
  TempDir dir;
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", Pattern(100))));
  // Windows gives -1 and -2 in an OVERLAPPED meanings of their own (the end
  // of the file, the current file pointer); they must not read from there.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
  // Taken as signed 64-bit numbers these are -1, -2, the largest value and the smallest, so both
  // sides of the sign change are covered.
  for (std::uint64_t offset : {kMax, kMax - 1, kMaxSigned, kMaxSigned + 1}) {
    SCOPED_TRACE(offset);
    std::uint8_t bytes[4];
    ASSERT_EQ(ReadCount(file, 10, bytes, sizeof bytes), sizeof bytes);  // a file pointer mid-file
    std::fill(std::begin(bytes), std::end(bytes), kUntouched);
    EXPECT_EQ(ReadCount(file, offset, bytes, sizeof bytes), 0u);
    EXPECT_EQ(bytes[0], kUntouched);
  }
}

TEST(PositionedFileTest, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  dir.MakeDirectory(u"Client");
  dir.Write(u"Client/RadarCol.mul", Pattern(10));
  // The folder's name differs in case as well as the file's, so each part of the path has to be
  // matched.
  for (const auto* name : {u"Client/RadarCol.mul", u"client/radarcol.mul", u"CLIENT/RADARCOL.MUL"}) {
    SystemPositionedFile file;
    ASSERT_TRUE(file.Open(dir.PathOf(name))) << base::Utf16ToUtf8(name);
    EXPECT_EQ(file.Size(), 10u);
  }
  SystemPositionedFile missing;
  // One letter short of the real name: ignoring case must not turn into matching a prefix.
  EXPECT_FALSE(missing.Open(dir.PathOf(u"client/radarcol.mu")));
}

TEST(PositionedFileTest, StampTellsTheSizeAndChangesWithTheFile) {
  TempDir dir;
  const std::u16string path = dir.Write(u"a.mul", Pattern(40));
  SystemPositionedFile file;
  // Nothing is open yet, so there is nothing to stamp.
  EXPECT_FALSE(file.Stamp());
  ASSERT_TRUE(file.Open(path));
  const std::optional<FileStamp> first = file.Stamp();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 40u);
  // Stamps of an unchanged file compare equal, which is what makes a difference between two stamps
  // mean a change.
  EXPECT_EQ(file.Stamp(), first);
  SharedWriter writer(path);
  ASSERT_TRUE(writer.Append(Pattern(2)));
  ASSERT_TRUE(file.Stamp());
  // 40 bytes plus the 2 appended, seen without reopening the file.
  EXPECT_EQ(file.Stamp()->size, 42u);
}

TEST(PositionedFileTest, ReadsTheSameBytesInAnyOrder) {
  TempDir dir;
  const auto content = Pattern(64);
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", content)));
  // A read must not depend on where the previous one left off.
  for (std::uint64_t offset : {40, 8, 56, 0, 8}) {
    SCOPED_TRACE(offset);
    std::uint8_t bytes[8];
    ASSERT_EQ(ReadCount(file, offset, bytes, sizeof bytes), sizeof bytes);
    // Offset 8 comes up twice, after 40 and after 0, and must give content bytes 8 to 15 both
    // times.
    EXPECT_TRUE(std::equal(bytes, bytes + 8, content.begin() + offset));
  }
}

TEST(PositionedFileTest, EmptyFileOpensAndReadsNothing) {
  TempDir dir;
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"empty.mul", {})));
  EXPECT_EQ(file.Size(), 0u);
  std::uint8_t byte = kUntouched;
  // Offset 0 is already the end here, so reading nothing is a success and not a failure.
  EXPECT_EQ(ReadCount(file, 0, &byte, 1), 0u);
  EXPECT_EQ(byte, kUntouched);
}

TEST(PositionedFileTest, RefusesWhatIsNoExistingFile) {
  TempDir dir;
  const auto present = dir.Write(u"a.mul", Pattern(4));
  dir.MakeDirectory(u"folder");
  // A name with a NUL inside names nothing the system could be asked about.
  const struct {
    std::u16string path;
    base::StatusKind kind;
  } cases[] = {
      {dir.PathOf(u"missing.mul"), base::StatusKind::kNotFound},
      {dir.PathOf(u"no-such-folder") + PathSeparator() + u"a.mul", base::StatusKind::kNotFound},
      {dir.PathOf(u"folder"), base::StatusKind::kNotARegularFile},
      {u"", base::StatusKind::kNotFound},
      {present + std::u16string(1, u'\0') + u"x", base::StatusKind::kOther},
  };
  // Each path is opened twice, through the file system interface and directly, and both ways must
  // fail alike.
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(path));
    testing::CountingFileSystem files;
    std::unique_ptr<PositionedFile> opened;
    const base::Status status = files.Open(path, opened);
    EXPECT_FALSE(status);
    EXPECT_EQ(opened, nullptr);
    // A refused open counts as an attempt too.
    EXPECT_EQ(files.opens(), 1u);
    EXPECT_EQ(status.path(), path);
    EXPECT_EQ(status.kind(), kind) << base::Utf16ToUtf8(status.ToString());
    EXPECT_NE(status.systemError(), 0u);
    SystemPositionedFile file;
    // The whole status is compared, so the direct open must report an equal failure and not merely
    // fail.
    EXPECT_EQ(file.Open(path), status);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.Size(), std::nullopt);
    std::uint8_t byte = kUntouched;
    // Starts at 1 so that the check for 0 below proves that ReadAt resets it even when no file is
    // open.
    std::size_t read = 1;
    const base::Status readStatus = file.ReadAt(0, &byte, 1, read);
    EXPECT_FALSE(readStatus);
    EXPECT_EQ(readStatus.operation(), u"read");
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(byte, kUntouched);
  }
  // The attempts above must not have created the file they asked for.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.PathOf(u"missing.mul"))));
}

TEST(PositionedFileTest, CountsSuccessfulOpens) {
  TempDir dir;
  testing::CountingFileSystem files;
  std::unique_ptr<PositionedFile> file;
  ASSERT_TRUE(files.Open(dir.Write(u"a.mul", Pattern(4)), file));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 4u);
  // Asking for the size goes through the file already open and adds no open of its own.
  EXPECT_EQ(files.opens(), 1u);
}

TEST(PositionedFileTest, ReadsWhileAnotherHandleWrites) {
  TempDir dir;
  const auto content = Pattern(20);
  const auto path = dir.Write(u"verdata.mul", content);
  // Another seed makes the appended bytes, 200, 213 and so on, differ from the continuation of the
  // first pattern.
  const auto added = Pattern(10, 200);

  // A writer that came first, as a running client holds its files.
  SharedWriter writer(path);
  ASSERT_TRUE(writer.is_open());
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(path));
  std::uint8_t bytes[20];
  ASSERT_EQ(ReadCount(file, 0, bytes, sizeof bytes), sizeof bytes);
  EXPECT_TRUE(std::equal(bytes, bytes + 20, content.begin()));

  // What the writer adds meanwhile is seen by the next read.
  ASSERT_TRUE(writer.Append(added));
  EXPECT_EQ(file.Size(), 30u);
  // From offset 15 of 30 bytes only 15 remain of the 20 asked for: the last 5 original bytes, then
  // the 10 appended ones, which the two comparisons below check in turn.
  ASSERT_EQ(ReadCount(file, 15, bytes, sizeof bytes), 15u);
  EXPECT_TRUE(std::equal(bytes, bytes + 5, content.begin() + 15));
  EXPECT_TRUE(std::equal(bytes + 5, bytes + 15, added.begin()));

  // And a writer may come while the file is open for reading.
  SharedWriter later(path);
  EXPECT_TRUE(later.is_open());
}

TEST(PositionedFileTest, MovesCarryTheFile) {
  TempDir dir;
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(dir.Write(u"a.mul", Pattern(12))));
  SystemPositionedFile moved(std::move(file));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(moved.Size(), 12u);

  SystemPositionedFile assigned;
  ASSERT_TRUE(assigned.Open(dir.Write(u"b.mul", Pattern(3))));
  // The target already holds b.mul with 3 bytes; a size of 12 afterwards shows that it let go of
  // that file and took over a.mul.
  assigned = std::move(moved);
  EXPECT_FALSE(moved.is_open());
  EXPECT_EQ(assigned.Size(), 12u);
}

TEST(PositionedFileTest, CloseReleasesTheFile) {
  TempDir dir;
  const auto path = dir.Write(u"a.mul", Pattern(12));
  SystemPositionedFile file;
  ASSERT_TRUE(file.Open(path));
  file.Close();
  // Closing again must be harmless, as the destructor also closes a file that was closed by hand.
  file.Close();
  EXPECT_FALSE(file.is_open());
  // On a system that refuses to delete a file held open, this fails if Close kept the handle.
  EXPECT_TRUE(std::filesystem::remove(std::filesystem::path(path)));
}

}  // namespace
}  // namespace orvane::platform
