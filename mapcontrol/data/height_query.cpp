/*
 * Finds the altitude of a map cell by working out its block, choosing between the map file and the
 * map difference file, and reading that block from disk. Failures give 0, which a caller cannot
 * tell from a real altitude of 0.
 */
#include "mapcontrol/data/height_query.h"

#include <array>
#include <cstdint>

#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane {

std::int16_t GetMapHeight(const FileTable& table, const DifferenceList& mapDifferenceList,
                          int mapNumber, std::int16_t x, std::int16_t y) {
  const MapFileSet* set = FindMapFileSet(mapNumber);
  if (set == nullptr) return 0;
  // Must come before the block number: blocks are counted down each column, so cell (0, 4096) of
  // map 0 would pass for block 512, which holds cell (8, 0).
  if (x < 0 || y < 0 || x >= set->width || y >= set->height) return 0;

  const std::uint32_t blockNumber = BlockNumberOfCell(x, y, set->height);
  const RecordSource source = EffectiveRecordSource(mapDifferenceList, blockNumber);
  const int fileIndex = source.fromDifference ? set->mapDifferenceFile : set->mapFile;
  // A negative difference position names a record that no file holds.
  if (source.record > UINT64_MAX / kMapBlockSize) return 0;

  platform::PositionedFile file;
  // The slot's path is looked up on each call. If the difference file fails to open, the map file
  // is not tried instead.
  if (!file.Open(GetFilePath(table, fileIndex))) return 0;
  std::array<std::uint8_t, kMapBlockSize> record{};
  // Block 512 starts at byte 512 * 196 = 100352.
  const std::size_t got = file.ReadAt(source.record * kMapBlockSize, record.data(), record.size());
  file.Close();
  if (got != record.size()) return 0;
  return ReadBlockCell(record, CellIndexOfCell(x, y)).altitude;
}

std::int16_t GetMapHeight(const FileTable& table, const DifferenceLists& lists, int mapNumber,
                          std::int16_t x, std::int16_t y) {
  // Guards the array index below, since -1 would turn into a huge std::size_t.
  if (FindMapFileSet(mapNumber) == nullptr) return 0;
  return GetMapHeight(table, lists.map[static_cast<std::size_t>(mapNumber)], mapNumber, x, y);
}

}  // namespace orvane
