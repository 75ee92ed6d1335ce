#include "mapcontrol/data/effective_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "testing/client_builder.h"
#include "testing/difference_list_file.h"

namespace orvane {
namespace {

using testing::ListedDifferences;
using testing::MapFileBuilder;
using testing::StaticsBuilder;

// The rules put together as a reader of the files does: the effective
// record of a block, and the items of its effective statics in file order.
struct Effective {
  explicit Effective(const MapFileBytes& files)
      : files(files), map(files.mapFile, kMapBlockSize), mapDifference(files.mapDifferenceFile, kMapBlockSize),
        index(files.staticIndexFile, kStaticIndexEntrySize),
        indexDifference(files.staticIndexDifferenceFile, kStaticIndexEntrySize) {}

  std::optional<MapBlock> Block(const DifferenceList& list, std::uint32_t block) {
    const RecordSource source = EffectiveRecordSource(block, FindDifferencePosition(list, block));
    if (source.absent) return std::nullopt;
    std::size_t hint = 0;
    const std::uint8_t* record = source.fromDifference ? mapDifference.Record(source.record)
                                                       : map.Record(source.record, hint, scratch);
    if (record == nullptr) return std::nullopt;
    return DecodeMapBlock({record, kMapBlockSize});
  }

  const std::uint8_t* Entry(const DifferenceList& list, std::uint32_t block) {
    const RecordSource source = EffectiveRecordSource(block, FindDifferencePosition(list, block));
    if (source.absent) return nullptr;
    return (source.fromDifference ? indexDifference : index).Record(source.record);
  }

  std::vector<std::uint16_t> Statics(const DifferenceList& list, std::uint32_t block,
                                     std::size_t* records = nullptr) {
    const RecordSource source = EffectiveRecordSource(block, FindDifferencePosition(list, block));
    const std::span<const std::uint8_t> run =
        StaticRun(Entry(list, block), source.fromDifference ? files.staticsDifferenceFile : files.staticsFile);
    if (records != nullptr) *records = run.size() / kStaticRecordSize;
    std::vector<std::uint16_t> items;
    for (std::size_t at = 0; at < run.size(); at += kStaticRecordSize) {
      if (StaticCellIndex(&run[at]) >= 0) items.push_back(StaticItemId(&run[at]));
    }
    return items;
  }

  const MapFileBytes& files;
  SegmentedRecordFile map;
  RecordFile mapDifference, index, indexDifference;
  std::uint8_t scratch[kMapBlockSize];
};

TEST(EffectiveRecordsTest, BlockComesFromTheDifferenceFileWhenListed) {
  // Map: 4 blocks of tile 1, 2, 3, 4; difference file: 2 blocks of tile 10, 11.
  MapFileBuilder map(4);
  for (std::uint32_t b = 0; b < 4; ++b) map.FillBlock(b, {static_cast<std::uint16_t>(b + 1), 0});
  MapFileBuilder dif(2);
  dif.FillBlock(0, {10, 0}).FillBlock(1, {11, 0});
  const MapFileBytes files{.mapFile = map.bytes(), .mapDifferenceFile = dif.bytes()};
  const DifferenceList list = ListedDifferences({
      {2, 1},  // block 2 from record 1
      {3, 5},  // record 5 the difference file lacks
      {9, 0},  // a block beyond the map file, patched
  });

  struct Case {
    std::uint32_t block;
    std::optional<std::uint16_t> tile;
  } cases[] = {{0, 1}, {1, 2}, {2, 11}, {3, std::nullopt}, {4, std::nullopt}, {9, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto block = Effective(files).Block(list, c.block);
    ASSERT_EQ(block.has_value(), c.tile.has_value());
    if (block) {
      EXPECT_EQ(block->cells[37].tileId, *c.tile);
    }
  }
}

TEST(EffectiveRecordsTest, NegativePositionIsAbsent) {
  const MapFileBuilder map(4);
  // No list file gives a position below -1 (a load never stores a negative
  // one); one set in a list in memory is absent all the same.
  DifferenceList list = ListedDifferences({{1, 0}});
  ASSERT_EQ(list.size(), 1u);
  list[0].position = -2;
  const MapFileBytes files{.mapFile = map.bytes(), .mapDifferenceFile = map.bytes()};
  EXPECT_FALSE(Effective(files).Block(list, 1));
  EXPECT_TRUE(EffectiveRecordSource(1, -2).absent);
  EXPECT_TRUE(EffectiveRecordSource(1, INT32_MIN).absent);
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
  const DifferenceList list = ListedDifferences({
      {4, 0},  // block 4 takes record 0 of the difference files
      {5, 1},  // block 5 takes the empty entry
      {6, 3},  // no such difference entry
  });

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
    EXPECT_EQ(Effective(files).Statics(list, c.block), c.items);
  }
  std::size_t records = 0;
  Effective(files).Statics(list, 3, &records);
  EXPECT_EQ(records, 3u);
  ASSERT_NE(Effective(files).Entry(list, 5), nullptr);
  EXPECT_EQ(EntryLength(Effective(files).Entry(list, 5)), 7u);
  EXPECT_EQ(Effective(files).Entry(list, 6), nullptr);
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
  EXPECT_EQ(Effective(files).Statics(none, 0), (std::vector<std::uint16_t>{1}));
  EXPECT_TRUE(Effective(files).Statics(none, 1).empty());
  EXPECT_TRUE(Effective(files).Statics(none, 2).empty());
  const std::span<const std::uint8_t> shortIndex(index.data(), index.size() - 1);
  const MapFileBytes cut{.staticIndexFile = shortIndex, .staticsFile = data};
  EXPECT_TRUE(Effective(cut).Statics(none, 2).empty());
}

// A map file in segments, as a packed container holds it: records inside
// one segment, across two that follow each other, across a gap, and beyond
// the last; the hint may point anywhere.
TEST(EffectiveRecordsTest, RecordsOfASegmentedFile) {
  MapFileBuilder map(10);
  for (std::uint32_t b = 0; b < 10; ++b) map.FillBlock(b, {static_cast<std::uint16_t>(b + 1), 0});
  const std::vector<std::uint8_t>& all = map.bytes();
  const std::span<const std::uint8_t> bytes(all);
  // [0, 300) [300, 1000) gap [1176, 1960 - 50): blocks 0 and 6 to 8 whole in
  // one segment, 1 across two, 2 to 4 in the second, 5 across the gap, 9 cut.
  const SegmentedBytes segmented({{0, bytes.subspan(0, 300)},
                                  {300, bytes.subspan(300, 700)},
                                  {1176, bytes.subspan(1176, 1960 - 50 - 1176)}});
  const SegmentedRecordFile file(segmented, kMapBlockSize);
  struct Case {
    std::uint32_t block;
    bool present;
    bool copied;
    std::uint64_t run;  // records from it on that lie one after the other
  } cases[] = {{0, true, false, 1}, {1, true, true, 1},   {2, true, false, 3}, {3, true, false, 2},
               {4, true, false, 1}, {5, false, false, 0}, {6, true, false, 3}, {8, true, false, 1},
               {9, false, false, 0}, {10, false, false, 0}, {0xFFFFFFFF, false, false, 0}};
  std::uint8_t scratch[kMapBlockSize];
  for (std::size_t start : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "block " << c.block << " hint " << start);
      std::size_t hint = start;
      const std::uint8_t* record = file.Record(c.block, hint, scratch);
      ASSERT_EQ(record != nullptr, c.present);
      if (!record) continue;
      EXPECT_EQ(record == scratch, c.copied);
      EXPECT_TRUE(std::equal(record, record + kMapBlockSize, all.begin() + c.block * kMapBlockSize));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "run from block " << c.block << " hint " << start);
      std::size_t hint = start;
      const RecordRun run = file.RecordsFrom(c.block, hint, scratch);
      EXPECT_EQ(run.count, c.run);
      ASSERT_EQ(run.record != nullptr, c.present);
      if (!run.record) continue;
      EXPECT_EQ(run.record == scratch, c.copied);
      EXPECT_TRUE(std::equal(run.record, run.record + run.count * kMapBlockSize,
                             all.begin() + c.block * kMapBlockSize));
    }
  }
  std::size_t hint = 0;
  EXPECT_EQ(SegmentedRecordFile(SegmentedBytes(), kMapBlockSize).Record(0, hint, scratch), nullptr);
  const SegmentedRecordFile plain(bytes, kMapBlockSize);
  EXPECT_EQ(plain.Record(9, hint, scratch), all.data() + 9 * kMapBlockSize);
  EXPECT_EQ(plain.RecordsFrom(7, hint, scratch).count, 3u);
  const RecordFile flat(bytes.first(1960 - 50), kMapBlockSize);
  EXPECT_EQ(flat.RecordsFrom(7).record, all.data() + 7 * kMapBlockSize);
  EXPECT_EQ(flat.RecordsFrom(7).count, 2u);
  EXPECT_EQ(flat.RecordsFrom(9).record, nullptr);
  EXPECT_EQ(flat.RecordsFrom(9).count, 0u);
}

// The cursor answers as the binary search does for blocks in increasing
// order, from wherever it starts.
TEST(EffectiveRecordsTest, DifferenceCursorFollowsTheList) {
  // Up to the last block of the largest map, the largest a list holds.
  constexpr std::uint32_t kLast = testing::kLargestMapBlocks - 1;
  std::vector<testing::Listed> listed;
  for (std::uint32_t b : {3u, 4u, 9u, 200u, kLast}) listed.push_back({b, b % 97});
  const DifferenceList list = ListedDifferences(listed);
  ASSERT_EQ(list.size(), 5u);
  for (std::uint32_t first : {0u, 4u, 5u, 201u}) {
    SCOPED_TRACE(first);
    DifferenceCursor cursor(list, first);
    for (std::uint32_t b = first; b < 260; ++b) {
      EXPECT_EQ(cursor.Advance(list, b), FindDifferencePosition(list, b)) << b;
      // The next listed block is never passed unasked.
      const std::uint32_t next = cursor.NextListed(list);
      EXPECT_GE(next, b);
      for (std::uint32_t u = b + 1; u < std::min<std::uint32_t>(next, 260); ++u) {
        EXPECT_EQ(FindDifferencePosition(list, u), -1) << u;
      }
    }
    EXPECT_EQ(cursor.Advance(list, kLast), FindDifferencePosition(list, kLast));
    EXPECT_EQ(cursor.Advance(list, 0xFFFFFFFF), FindDifferencePosition(list, 0xFFFFFFFF));
  }
  DifferenceCursor empty(DifferenceList{}, 0);
  EXPECT_EQ(empty.Advance(DifferenceList{}, 5), -1);
}

}  // namespace
}  // namespace orvane
