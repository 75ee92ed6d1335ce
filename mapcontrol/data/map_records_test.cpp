/*
 * Checks record decoding, block and cell numbering and whole-record slicing against bytes and
 * numbers written out by hand. The numbering and size tests take their dimensions from
 * kMapFileSets, so they also pin that table. The last test covers the choice of difference list by
 * slot number.
 */
#include "mapcontrol/data/map_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapcontrol/data/map_file_set.h"

namespace orvane {
namespace {

// Blocks count down a column first, while cells count along a row first. On map 2, 200 blocks
// high, cell (100, 50) lies in block column 12, row 6, so its block is 12 * 200 + 6 = 2406; within
// the block it is column 4, row 2, so its index is 2 * 8 + 4 = 20.
TEST(MapRecordsTest, BlockNumberAndCellIndex) {
  struct Case {
    int mapNumber, x, y;
    std::uint32_t block;
    int cell;
  } cases[] = {
      {0, 0, 0, 0, 0},       {0, 7, 0, 0, 7},      {0, 0, 7, 0, 56},      {0, 7, 7, 0, 63},
      {0, 0, 8, 1, 0},       {0, 8, 0, 512, 0},    {0, 9, 3, 512, 25},    {2, 8, 0, 200, 0},
      {2, 100, 50, 2406, 20}, {3, 2559, 2047, 320 * 256 - 1, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "map " << c.mapNumber << " (" << c.x << ", " << c.y << ")");
    EXPECT_EQ(BlockNumberOfCell(c.x, c.y, kMapFileSets[c.mapNumber].height), c.block);
    EXPECT_EQ(CellIndexOfCell(c.x, c.y), c.cell);
  }
  // A negative column wraps to a block number that no complete file holds.
  EXPECT_GT(BlockNumber(-1, 0, 512), kMapFileSets[0].blockCount());
}

// Both sizes of a map come from one block count: for map 2 it is 57600, giving 57600 * 196 =
// 11289600 map bytes and 57600 * 12 = 691200 index bytes.
TEST(MapRecordsTest, CompleteFileSizes) {
  struct Case {
    int mapNumber;
    std::uint64_t mapBytes, indexBytes;
  } cases[] = {{0, 89915392, 5505024}, {1, 89915392, 5505024}, {2, 11289600, 691200}, {3, 16056320, 983040}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapNumber);
    const MapFileSet& set = kMapFileSets[c.mapNumber];
    EXPECT_EQ(set.blockCount() * kMapBlockSize, c.mapBytes);
    EXPECT_EQ(set.blockCount() * kStaticIndexEntrySize, c.indexBytes);
  }
  EXPECT_EQ(FindMapFileSet(-1), nullptr);
  EXPECT_EQ(FindMapFileSet(4), nullptr);
}

TEST(MapRecordsTest, DecodesLittleEndianFields) {
  const std::vector<std::uint8_t> cell = {0x34, 0x12, 0xF6};
  ASSERT_TRUE(DecodeMapCell(cell));
  EXPECT_EQ(DecodeMapCell(cell)->tileId, 0x1234);
  EXPECT_EQ(DecodeMapCell(cell)->altitude, -10);

  // The decoder does not interpret kNoStatics: the length beside it comes through unchanged.
  const std::vector<std::uint8_t> entry = {0xFF, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 1, 2, 3, 4};
  const auto decodedEntry = DecodeStaticIndexEntry(entry);
  ASSERT_TRUE(decodedEntry);
  EXPECT_EQ(decodedEntry->offset, kNoStatics);
  EXPECT_EQ(decodedEntry->length, 20u);
  EXPECT_EQ(decodedEntry->spare, 0x04030201u);

  // The item number and altitude both have their top bit set, so a wrong choice between signed and
  // unsigned would show.
  const std::vector<std::uint8_t> record = {0x01, 0xC0, 3, 7, 0x80, 0xAA, 0xBB};
  const auto decodedRecord = DecodeStaticRecord(record);
  ASSERT_TRUE(decodedRecord);
  EXPECT_EQ(decodedRecord->itemId, 0xC001);
  EXPECT_EQ(decodedRecord->cellX, 3);
  EXPECT_EQ(decodedRecord->cellY, 7);
  EXPECT_EQ(decodedRecord->altitude, -128);
  EXPECT_EQ(decodedRecord->spare, 0xBBAA);

  // Only the outer header bytes and the last cell are set, so a shifted offset or swapped byte
  // order shows up.
  std::vector<std::uint8_t> block(kMapBlockSize, 0);
  block[0] = 0x78;
  block[3] = 0x12;
  block[4 + 3 * 63] = 0x05;
  block[4 + 3 * 63 + 2] = 0x7F;
  const auto decodedBlock = DecodeMapBlock(block);
  ASSERT_TRUE(decodedBlock);
  EXPECT_EQ(decodedBlock->header, 0x12000078u);
  EXPECT_EQ(decodedBlock->cells[63].tileId, 5);
  EXPECT_EQ(decodedBlock->cells[63].altitude, 127);
}

// Each span is exactly one byte shorter than its record.
TEST(MapRecordsTest, ShortBytesDecodeToNothing) {
  const std::vector<std::uint8_t> bytes(kMapBlockSize - 1, 0);
  const std::span<const std::uint8_t> all(bytes);
  EXPECT_FALSE(DecodeMapCell(all.first(2)));
  EXPECT_FALSE(DecodeMapBlock(all));
  EXPECT_FALSE(DecodeStaticIndexEntry(all.first(11)));
  EXPECT_FALSE(DecodeStaticRecord(all.first(6)));
}

TEST(MapRecordsTest, RecordBytesOnlyForWholeRecords) {
  const std::vector<std::uint8_t> file(2 * kMapBlockSize + 100, 0);
  EXPECT_EQ(RecordBytes(file, kMapBlockSize, 1).size(), kMapBlockSize);
  // Equal pointers show that the result is a view into the file, not a copy.
  EXPECT_EQ(RecordBytes(file, kMapBlockSize, 1).data(), file.data() + kMapBlockSize);
  EXPECT_TRUE(RecordBytes(file, kMapBlockSize, 2).empty()) << "only 100 bytes of record 2";
  // Here record * 196 + 196 would wrap to 0 in 64 bits and pass a bounds check made by
  // multiplication.
  EXPECT_TRUE(RecordBytes(file, kMapBlockSize, 0xFFFFFFFFFFFFFFFFull).empty());
  EXPECT_TRUE(RecordBytes({}, kMapBlockSize, 0).empty());
}

// Compares addresses, so each slot must lead to its own list; the last four slots belong to no
// list and give null.
TEST(MapRecordsTest, DifferenceListOfEachSlot) {
  DifferenceLists lists;
  struct Case {
    int slot;
    DifferenceList* list;
  } cases[] = {
      {67, &lists.map[0]},     {68, &lists.map[1]},     {69, &lists.map[2]},     {54, &lists.map[3]},
      {76, &lists.statics[0]}, {77, &lists.statics[1]}, {78, &lists.statics[2]}, {57, &lists.statics[3]},
      {64, nullptr},           {53, nullptr},           {0, nullptr},            {35, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(DifferenceListOfSlot(lists, c.slot), c.list);
  }
}

}  // namespace
}  // namespace orvane
