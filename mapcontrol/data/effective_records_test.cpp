#include "mapcontrol/data/effective_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::MapFileBuilder;
using testing::StaticsBuilder;

std::vector<std::uint16_t> Items(const StaticRun& run) {
  std::vector<std::uint16_t> items;
  ForEachStaticRecord(run, [&](const StaticRecord& r) { items.push_back(r.itemId); });
  return items;
}

TEST(EffectiveRecordsTest, BlockComesFromTheDifferenceFileWhenListed) {
  // Map: 4 blocks of tile 1, 2, 3, 4; difference file: 2 blocks of tile 10, 11.
  MapFileBuilder map(4);
  for (std::uint32_t b = 0; b < 4; ++b) map.FillBlock(b, {static_cast<std::uint16_t>(b + 1), 0});
  MapFileBuilder dif(2);
  dif.FillBlock(0, {10, 0}).FillBlock(1, {11, 0});
  const MapFileBytes files{.mapFile = map.bytes(), .mapDifferenceFile = dif.bytes()};
  DifferenceList list;
  InsertDifferenceEntry(list, 2, 1);  // block 2 from record 1
  InsertDifferenceEntry(list, 3, 5);  // record 5 the difference file lacks
  InsertDifferenceEntry(list, 9, 0);  // a block beyond the map file, patched

  struct Case {
    std::uint32_t block;
    std::optional<std::uint16_t> tile;
  } cases[] = {{0, 1}, {1, 2}, {2, 11}, {3, std::nullopt}, {4, std::nullopt}, {9, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto block = EffectiveBlock(files, list, c.block);
    ASSERT_EQ(block.has_value(), c.tile.has_value());
    if (block) {
      EXPECT_EQ(block->cells[37].tileId, *c.tile);
    }
    EXPECT_EQ(EffectiveBlockRecord(files, list, c.block).empty(), !c.tile.has_value());
  }
}

TEST(EffectiveRecordsTest, NegativePositionIsAbsent) {
  const MapFileBuilder map(4);
  DifferenceList list;
  InsertDifferenceEntry(list, 1, -2);
  EXPECT_FALSE(EffectiveBlock({.mapFile = map.bytes(), .mapDifferenceFile = map.bytes()}, list, 1));
}

TEST(EffectiveRecordsTest, StaticObjects) {
  StaticsBuilder base(6);
  base.Add(0, {100, 0, 0, 5, 0}).Add(0, {101, 7, 7, -3, 0});
  base.Add(1, {110, 1, 1, 0, 0}).Add(1, {111, 2, 2, 0, 0}).Add(1, {112, 3, 3, 0, 0}).SetLength(1, 20);
  base.SetEntry(2, {kNoStatics, 14, 0});
  base.Add(3, {130, 0, 8, 0, 0}).Add(3, {131, 8, 0, 0, 0}).Add(3, {132, 4, 4, 0, 0});
  base.Add(4, {140, 0, 0, 0, 0});
  base.Add(5, {150, 0, 0, 0, 0});
  StaticsBuilder dif(2);
  dif.Add(0, {200, 3, 4, 0, 0});
  dif.SetEntry(1, {kNoStatics, 7, 0});
  const std::vector<std::uint8_t> baseIndex = base.IndexBytes(), baseData = base.DataBytes();
  const std::vector<std::uint8_t> difIndex = dif.IndexBytes(), difData = dif.DataBytes();
  MapFileBytes files{.staticIndexFile = baseIndex,
                     .staticsFile = baseData,
                     .staticIndexDifferenceFile = difIndex,
                     .staticsDifferenceFile = difData};
  DifferenceList list;
  InsertDifferenceEntry(list, 4, 0);  // block 4 takes record 0 of the difference files
  InsertDifferenceEntry(list, 5, 1);  // block 5 takes the empty entry
  InsertDifferenceEntry(list, 6, 3);  // no such difference entry

  using Items_ = std::vector<std::uint16_t>;
  struct Case {
    std::uint32_t block;
    Items_ items;
  } cases[] = {
      {0, {100, 101}},
      {1, {110, 111}},  // length 20: two records, 6 bytes ignored
      {2, {}},          // offset -1 whatever the length
      {3, {132}},       // cellY 8 and cellX 8 stand on no cell
      {4, {200}},
      {5, {}},          // the replacement entry removes the base file's statics
      {6, {}},
      {7, {}},          // beyond the static index file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(Items(EffectiveStatics(files, list, c.block)), c.items);
  }
  EXPECT_EQ(EffectiveStatics(files, list, 3).size(), 3u);
  EXPECT_EQ(EffectiveStaticIndexEntry(files, list, 5)->length, 7u);
  EXPECT_FALSE(EffectiveStaticIndexEntry(files, list, 6));
}

TEST(EffectiveRecordsTest, StaticsReachingBeyondTheirFileAreNone) {
  StaticsBuilder statics(3);
  statics.Add(0, {1, 0, 0, 0, 0}).Add(1, {2, 0, 0, 0, 0}).Add(1, {3, 0, 0, 0, 0});
  statics.SetEntry(2, {0xFFFFFFF0, 14, 0});
  const std::vector<std::uint8_t> index = statics.IndexBytes();
  std::vector<std::uint8_t> data = statics.DataBytes();
  data.pop_back();  // block 1's second record is cut
  const MapFileBytes files{.staticIndexFile = index, .staticsFile = data};
  const DifferenceList none;
  EXPECT_EQ(Items(EffectiveStatics(files, none, 0)), (std::vector<std::uint16_t>{1}));
  EXPECT_TRUE(EffectiveStatics(files, none, 1).empty());
  EXPECT_TRUE(EffectiveStatics(files, none, 2).empty());
  const std::span<const std::uint8_t> shortIndex(index.data(), index.size() - 1);
  EXPECT_TRUE(EffectiveStatics({.staticIndexFile = shortIndex, .staticsFile = data}, none, 2).empty());
}

}  // namespace
}  // namespace orvane
