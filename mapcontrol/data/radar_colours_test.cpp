/*
 * Checks the colour conversion, the table index of terrain and static items, and the loading of
 * the table from short, missing, refused and overlong files. The loading tests on the memory file
 * system first fill the table with 0xDEADBEEF, so an entry the loader leaves untouched fails the
 * comparison instead of passing as black. Tables are allocated on the heap because 65536 four-byte
 * entries take 256 KiB.
 */
#include "mapcontrol/data/radar_colours.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/little_endian.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/memory_file_system.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

TEST(RadarColoursTest, ConvertsFileValues) {
  struct Case {
    std::uint16_t value;
    std::uint32_t entry;
  } cases[] = {
      {0x7FFF, 0x00FFFFFF}, {0x7C00, 0x000000FF}, {0x03E0, 0x0000FF00}, {0x001F, 0x00FF0000},
      {0x8000, 0},          {0x0000, 0},          {0xFFFF, 0x00FFFFFF},
      // Each channel widens as c * 255 / 31, rounded down.
      {1 << 10, 8},         {3 << 10, 24},        {16 << 10, 131},      {30 << 10, 246},
      {3 << 5, 24 << 8},    {30, 246 << 16},
  };
  // The widening cases tell rounding down from rounding to nearest: 16 * 255 / 31 is 131.6 and
  // must give 131, not 132.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.value);
    EXPECT_EQ(ConvertRadarColour(c.value), c.entry);
  }
}

TEST(RadarColoursTest, StaticItemsLieFurtherOn) {
  EXPECT_EQ(TerrainColourIndex(0x1234), 0x1234);
  EXPECT_EQ(StaticColourIndex(0x0001), 0x4001);
  EXPECT_EQ(StaticColourIndex(0xBFFF), 0xFFFF);
  EXPECT_EQ(StaticColourIndex(0xC000), 0x0000) << "shares terrain tile 0's colour";
}

TEST(RadarColoursTest, ShortFileLeavesTheRestBlack) {
  platform::testing::MemoryFileSystem files;
  std::vector<std::uint8_t> bytes;  // 32,768 of them
  // Bit 15 is set in each stored value and must not reach the colour: entry 0 is stored as 0x8000
  // and still has to come out black.
  for (std::size_t i = 0; i < 16384; ++i) base::AppendU16LE(bytes, static_cast<std::uint16_t>(i | 0x8000));
  files.Write(u"/client/radarcol.mul", bytes);
  auto table = std::make_unique<RadarColourTable>();
  table->fill(0xDEADBEEF);
  ASSERT_TRUE(LoadRadarColours(files, u"/client/", *table));
  EXPECT_EQ((*table)[0], 0u);
  EXPECT_EQ((*table)[16383], ConvertRadarColour(16383));
  for (std::size_t i = 16384; i < kRadarColourCount; ++i) {
    ASSERT_EQ((*table)[i], 0u) << i;
  }
  // Static item 0 uses entry 0x4000, which is 16384, the first one past the values this file
  // holds.
  EXPECT_EQ((*table)[StaticColourIndex(0)], 0u) << "every static object is black";
}

TEST(RadarColoursTest, MissingFileGivesAnAllBlackTable) {
  platform::testing::MemoryFileSystem files;
  auto table = std::make_unique<RadarColourTable>();
  table->fill(0xDEADBEEF);
  EXPECT_TRUE(LoadRadarColours(files, u"/client/", *table).IsNotFound());
  for (std::size_t i = 0; i < kRadarColourCount; ++i) ASSERT_EQ((*table)[i], 0u) << i;
}

// A read the system refuses, at the start or partway, is a failure, and
// the table is all black as for a missing file.
TEST(RadarColoursTest, AFailedReadGivesAnAllBlackTableAndTheFailure) {
  platform::testing::MemoryFileSystem memory;
  // Bytes of 0xFF convert to white, so an entry filled from a partly read buffer would show.
  memory.Write(u"/client/radarcol.mul", std::vector<std::uint8_t>(kRadarColourCount * 2, 0xFF));
  platform::testing::FailingReads files(memory);
  // With 1000, the first 500 values lie before the refused part, yet they must stay black too.
  for (const std::uint64_t from : {std::uint64_t{0}, std::uint64_t{1000}}) {
    SCOPED_TRACE(from);
    files.FailReadsOf(u"/client/radarcol.mul", from);
    auto table = std::make_unique<RadarColourTable>();
    table->fill(0xDEADBEEF);
    const base::Status status = LoadRadarColours(files, u"/client/", *table);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.operation(), u"read");
    EXPECT_EQ(status.path(), u"/client/radarcol.mul");
    for (std::size_t i = 0; i < kRadarColourCount; ++i) ASSERT_EQ((*table)[i], 0u) << i;
  }
}

TEST(RadarColoursTest, ReadsOnlyTheFirst65536Values) {
  testing::ClientBuilder client;
  std::vector<std::uint16_t> values(70000, 0x001F);
  values[65535] = 0x7C00;
  client.RadarColours(values);
  // Held open across the load, so the loader's own open has to share the file with a writer.
  platform::testing::SharedWriter writer((client.directory() / "radarcol.mul").u16string());
  ASSERT_TRUE(writer.is_open());
  auto table = std::make_unique<RadarColourTable>();
  // The status is not checked here; a failed load would leave the table black and so fail both
  // comparisons below.
  LoadRadarColours(*platform::NewSystemFileSystem(), client.ClientDirectory(), *table);
  EXPECT_EQ((*table)[0], 0x00FF0000u);
  EXPECT_EQ((*table)[65535], 0x000000FFu);
}

}  // namespace
}  // namespace orvane
