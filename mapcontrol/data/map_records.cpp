/*
 * Turns fixed-size little-endian records into structs and back, reading each field at its own byte
 * offset, so alignment and struct padding play no part. The decoders check the size once and then
 * read freely; the encoders write the fields in the order in which the decoders expect them.
 * RecordBytes cuts one record out of a whole file, and the empty span it gives for a missing
 * record makes the decoders return nothing.
 */
#include "mapcontrol/data/map_records.h"

#include <cassert>

#include "base/little_endian.h"

namespace orvane {

std::optional<MapCell> DecodeMapCell(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMapCellSize) return std::nullopt;
  return MapCell{base::ReadU16LE(bytes, 0), base::ReadS8(bytes, 2)};
}

std::optional<MapBlock> DecodeMapBlock(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMapBlockSize) return std::nullopt;
  MapBlock block;
  block.header = base::ReadU32LE(bytes, 0);
  // The size check above meets ReadBlockCell's precondition for all 64 cells.
  for (int k = 0; k < kCellsPerBlock; ++k) block.cells[k] = ReadBlockCell(bytes, k);
  return block;
}

std::optional<StaticIndexEntry> DecodeStaticIndexEntry(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kStaticIndexEntrySize) return std::nullopt;
  return StaticIndexEntry{base::ReadU32LE(bytes, 0), base::ReadU32LE(bytes, 4), base::ReadU32LE(bytes, 8)};
}

std::optional<StaticRecord> DecodeStaticRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kStaticRecordSize) return std::nullopt;
  return StaticRecord{base::ReadU16LE(bytes, 0), base::ReadU8(bytes, 2), base::ReadU8(bytes, 3), base::ReadS8(bytes, 4),
                      base::ReadU16LE(bytes, 5)};
}

void AppendMapBlock(std::vector<std::uint8_t>& out, const MapBlock& block) {
  base::AppendU32LE(out, block.header);
  for (const MapCell& cell : block.cells) {
    base::AppendU16LE(out, cell.tileId);
    // The cast keeps the bit pattern: altitude -10 is written as 0xF6, which decodes to -10 again.
    out.push_back(static_cast<std::uint8_t>(cell.altitude));
  }
}

void AppendStaticIndexEntry(std::vector<std::uint8_t>& out, const StaticIndexEntry& entry) {
  base::AppendU32LE(out, entry.offset);
  base::AppendU32LE(out, entry.length);
  base::AppendU32LE(out, entry.spare);
}

void AppendStaticRecord(std::vector<std::uint8_t>& out, const StaticRecord& record) {
  base::AppendU16LE(out, record.itemId);
  out.push_back(record.cellX);
  out.push_back(record.cellY);
  out.push_back(static_cast<std::uint8_t>(record.altitude));
  base::AppendU16LE(out, record.spare);
}

MapCell ReadBlockCell(std::span<const std::uint8_t> blockRecord, int cellIndex) {
  assert(blockRecord.size() >= kMapBlockSize && cellIndex >= 0 && cellIndex < kCellsPerBlock);
  // Cell 63 starts at 4 + 3 * 63 = 193, so its altitude is byte 195, the last of the record.
  const std::size_t at = 4 + kMapCellSize * static_cast<std::size_t>(cellIndex);
  return MapCell{base::ReadU16LE(blockRecord, at), base::ReadS8(blockRecord, at + 2)};
}

std::span<const std::uint8_t> RecordBytes(std::span<const std::uint8_t> file,
                                          std::size_t recordSize, std::uint64_t record) {
  // Compare by division so that no product can overflow, even for a record
  // number far beyond any file.
  if (recordSize == 0 || record >= file.size() / recordSize) return {};
  // Since record is below the quotient, the product plus recordSize is at most file.size(), and
  // the narrowing loses nothing.
  return file.subspan(static_cast<std::size_t>(record) * recordSize, recordSize);
}

}  // namespace orvane
