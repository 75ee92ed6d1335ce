#pragma once
// The client's map and statics records, decoded from their little-endian
// on-disk form, and the numbering of blocks and cells.
//
// Every file is a plain sequence of fixed-size records numbered from 0, with
// no header. The structs below hold decoded values; their in-memory layout is
// not the file's, so a record is never read by casting a pointer into a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

inline constexpr int kBlockEdge = 8;       // a block is 8 x 8 cells
inline constexpr int kCellsPerBlock = 64;

inline constexpr std::size_t kMapCellSize = 3;
inline constexpr std::size_t kMapBlockSize = 196;  // 4-byte header + 64 cells
inline constexpr std::size_t kStaticIndexEntrySize = 12;
inline constexpr std::size_t kStaticRecordSize = 7;

// `offset` of a static index entry whose block has no static objects.
inline constexpr std::uint32_t kNoStatics = 0xFFFFFFFF;

// One terrain cell, 3 bytes on disk.
struct MapCell {
  std::uint16_t tileId = 0;  // +0: terrain tile; radar colour entry `tileId`
  std::int8_t altitude = 0;  // +2: terrain height
};

// The terrain of one block, 196 bytes on disk.
struct MapBlock {
  std::uint32_t header = 0;                   // +0: not interpreted
  std::array<MapCell, kCellsPerBlock> cells;  // +4 + 3k: cell k = cellY * 8 + cellX, row by row
};

// Where the static objects of one block lie, 12 bytes on disk.
struct StaticIndexEntry {
  std::uint32_t offset = kNoStatics;  // +0: byte offset of the first record; kNoStatics: none
  std::uint32_t length = 0;           // +4: byte length of the records; a remainder below 7 is ignored
  std::uint32_t spare = 0;            // +8: not interpreted
};

// One static object standing on a cell of its block, 7 bytes on disk.
struct StaticRecord {
  std::uint16_t itemId = 0;  // +0: item; radar colour entry (itemId + 0x4000) mod 65536
  std::uint8_t cellX = 0;    // +2: column within the block, 0 to 7
  std::uint8_t cellY = 0;    // +3: row within the block, 0 to 7
  std::int8_t altitude = 0;  // +4: height of the object
  std::uint16_t spare = 0;   // +5: not interpreted
};

// Each decoder needs at least its record's size in bytes and reads only the
// first record; fewer bytes give nothing.
std::optional<MapCell> DecodeMapCell(std::span<const std::uint8_t> bytes);
std::optional<MapBlock> DecodeMapBlock(std::span<const std::uint8_t> bytes);
std::optional<StaticIndexEntry> DecodeStaticIndexEntry(std::span<const std::uint8_t> bytes);
std::optional<StaticRecord> DecodeStaticRecord(std::span<const std::uint8_t> bytes);

// The encoders, the inverse of the decoders: each appends one record in its
// on-disk form (for writing clients in tools and tests).
void AppendMapBlock(std::vector<std::uint8_t>& out, const MapBlock& block);
void AppendStaticIndexEntry(std::vector<std::uint8_t>& out, const StaticIndexEntry& entry);
void AppendStaticRecord(std::vector<std::uint8_t>& out, const StaticRecord& record);

// Cell `cellIndex` (0 to 63) of a block record that holds all 196 bytes,
// without decoding the rest of the block.
MapCell ReadBlockCell(std::span<const std::uint8_t> blockRecord, int cellIndex);

// The bytes of record `record` of a file of `recordSize`-byte records, or an
// empty span when the file does not hold the whole record.
std::span<const std::uint8_t> RecordBytes(std::span<const std::uint8_t> file,
                                          std::size_t recordSize, std::uint64_t record);

// Block number of block column `blockX`, row `blockY`: the blocks of one
// column follow each other in the files. Computed in unsigned 32-bit
// arithmetic, so a negative column or row gives a very large number that no
// complete file holds.
constexpr std::uint32_t BlockNumber(std::int32_t blockX, std::int32_t blockY,
                                    std::int32_t blocksDown) {
  return static_cast<std::uint32_t>(blockX) * static_cast<std::uint32_t>(blocksDown) +
         static_cast<std::uint32_t>(blockY);
}

// Block number of cell (x, y), both within a map `mapHeight` cells high.
constexpr std::uint32_t BlockNumberOfCell(std::int32_t x, std::int32_t y, std::int32_t mapHeight) {
  return BlockNumber(x / kBlockEdge, y / kBlockEdge, mapHeight / kBlockEdge);
}

// Index within its block of cell (x, y), both not negative.
constexpr int CellIndexOfCell(std::int32_t x, std::int32_t y) {
  return (y % kBlockEdge) * kBlockEdge + (x % kBlockEdge);
}

}  // namespace orvane
