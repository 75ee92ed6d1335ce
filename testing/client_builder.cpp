/*
 * Encodes small map, statics, list and colour files as bytes in memory and writes them to a
 * directory. The map and statics builders collect cells, records and overrides, and touch no disk.
 * ClientBuilder takes their bytes when called and passes them to File, so a later change to a
 * builder does not reach a file already written.
 */
#include "testing/client_builder.h"

#include <cassert>

namespace orvane::testing {

MapFileBuilder::MapFileBuilder(std::uint32_t blockCount, MapCell fill) {
  // One block is encoded once and its bytes repeated, so all blocks start out identical.
  MapBlock block;
  block.cells.fill(fill);
  std::vector<std::uint8_t> one;
  AppendMapBlock(one, block);
  m_bytes.reserve(std::size_t{blockCount} * kMapBlockSize);
  for (std::uint32_t b = 0; b < blockCount; ++b) m_bytes.insert(m_bytes.end(), one.begin(), one.end());
}

MapFileBuilder& MapFileBuilder::SetCell(std::uint32_t block, int cellIndex, MapCell cell) {
  // The cells of a block start after its first 4 bytes: cell 2 of block 0 is at 4 + 2 *
  // kMapCellSize.
  const std::size_t at = std::size_t{block} * kMapBlockSize + 4 + kMapCellSize * cellIndex;
  assert(cellIndex >= 0 && cellIndex < kCellsPerBlock && at + kMapCellSize <= m_bytes.size());
  // The tile id goes low byte first, 0x1234 as 34 12; an altitude of -10 becomes F6.
  m_bytes[at] = static_cast<std::uint8_t>(cell.tileId);
  m_bytes[at + 1] = static_cast<std::uint8_t>(cell.tileId >> 8);
  m_bytes[at + 2] = static_cast<std::uint8_t>(cell.altitude);
  return *this;
}

MapFileBuilder& MapFileBuilder::FillBlock(std::uint32_t block, MapCell cell) {
  for (int k = 0; k < kCellsPerBlock; ++k) SetCell(block, k, cell);
  return *this;
}

StaticsBuilder::StaticsBuilder(std::uint32_t blockCount) : m_blockCount(blockCount) {}

StaticsBuilder& StaticsBuilder::Add(std::uint32_t block, StaticRecord record) {
  // IndexBytes would skip a block past the end while DataBytes still wrote its records.
  assert(block < m_blockCount);
  m_records[block].push_back(record);
  return *this;
}

StaticsBuilder& StaticsBuilder::SetLength(std::uint32_t block, std::uint32_t length) {
  m_lengths[block] = length;
  return *this;
}

StaticsBuilder& StaticsBuilder::SetEntry(std::uint32_t block, StaticIndexEntry entry) {
  m_entries[block] = entry;
  return *this;
}

std::vector<std::uint8_t> StaticsBuilder::IndexBytes() const {
  std::vector<std::uint8_t> out;
  std::uint32_t offset = 0;
  for (std::uint32_t b = 0; b < m_blockCount; ++b) {
    StaticIndexEntry entry;  // no statics
    if (auto it = m_records.find(b); it != m_records.end()) {
      const auto length = static_cast<std::uint32_t>(it->second.size() * kStaticRecordSize);
      entry = {offset, length, 0};
      // Advances by the real length, before any override, so later offsets still match DataBytes.
      // With two records in block 0 and one in block 2, block 2 starts at 2 * kStaticRecordSize.
      offset += length;
    }
    if (auto it = m_lengths.find(b); it != m_lengths.end()) entry.length = it->second;
    // Comes last, so a whole entry wins over a length set for the same block.
    if (auto it = m_entries.find(b); it != m_entries.end()) entry = it->second;
    AppendStaticIndexEntry(out, entry);
  }
  return out;
}

std::vector<std::uint8_t> StaticsBuilder::DataBytes() const {
  std::vector<std::uint8_t> out;
  // The map iterates in ascending block order, whatever the order of the Add calls, as the offsets
  // in IndexBytes assume.
  for (const auto& [block, records] : m_records) {
    for (const StaticRecord& record : records) AppendStaticRecord(out, record);
  }
  return out;
}

ClientBuilder::ClientBuilder() : m_temp(std::make_unique<TempDir>()), m_directory(m_temp->path()) {}

ClientBuilder::ClientBuilder(std::filesystem::path directory) : m_directory(std::move(directory)) {}

// Appending an empty name adds the trailing separator.
std::u16string ClientBuilder::ClientDirectory() const { return (m_directory / "").u16string(); }

std::u16string ClientBuilder::PathOf(std::string_view name) const {
  return (m_directory / name).u16string();
}

ClientBuilder& ClientBuilder::File(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  WriteBinaryFile(m_directory / name, bytes.data(), bytes.size());
  return *this;
}

ClientBuilder& ClientBuilder::Map(std::string_view name, const MapFileBuilder& map) {
  return File(name, map.bytes());
}

ClientBuilder& ClientBuilder::Statics(std::string_view indexName, std::string_view dataName,
                                      const StaticsBuilder& statics) {
  File(indexName, statics.IndexBytes());
  return File(dataName, statics.DataBytes());
}

std::vector<std::uint8_t> DifferenceListBytes(const std::vector<std::uint32_t>& elements) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(elements.size() * 4);
  // Order and duplicates are kept: {5, 3, 9} gives 12 bytes, with 3 at byte 4.
  for (std::uint32_t element : elements) AppendU32LE(bytes, element);
  return bytes;
}

ClientBuilder& ClientBuilder::DifferenceList(std::string_view name,
                                             const std::vector<std::uint32_t>& blocks) {
  return File(name, DifferenceListBytes(blocks));
}

ClientBuilder& ClientBuilder::RadarColours(const std::vector<std::uint16_t>& values) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t v : values) AppendU16LE(bytes, v);
  return File("radarcol.mul", bytes);
}

ClientBuilder& ClientBuilder::Remove(std::string_view name) {
  std::error_code error;
  // The error_code overload does not throw, and the result is ignored, so removing an absent file
  // is harmless.
  std::filesystem::remove(m_directory / name, error);
  return *this;
}

}  // namespace orvane::testing
