#pragma once
// Which file table slots each map number reads, the size of each map, and the
// eight difference lists that a client keeps, two per map number.

#include <array>
#include <cstdint>

#include "mapcontrol/data/difference_list.h"

namespace orvane {

inline constexpr int kMapCount = 4;

// File indexes (file table slots) of the eight roles, and the map's size.
struct MapFileSet {
  int mapFile;                      // MapBlock by block number
  int staticIndexFile;              // StaticIndexEntry by block number
  int staticsFile;                  // StaticRecord runs by byte offset
  int mapDifferenceFile;            // MapBlock by difference position
  int mapDifferenceListFile;        // block number of each map difference record
  int staticIndexDifferenceFile;    // StaticIndexEntry by difference position
  int staticsDifferenceFile;        // StaticRecord runs of the index difference entries
  int staticsDifferenceListFile;    // block number of each index difference record
  std::int32_t width;               // map size in cells
  std::int32_t height;

  std::int32_t blocksAcross() const { return width / 8; }
  std::int32_t blocksDown() const { return height / 8; }
  std::uint32_t blockCount() const {
    return static_cast<std::uint32_t>(blocksAcross()) * static_cast<std::uint32_t>(blocksDown());
  }
};

// Maps 0 and 1 share their map, static index and statics files and differ
// only in their difference files and lists.
inline constexpr std::array<MapFileSet, kMapCount> kMapFileSets = {{
    {0, 1, 2, 64, 67, 73, 70, 76, 7168, 4096},
    {0, 1, 2, 65, 68, 74, 71, 77, 7168, 4096},
    {37, 38, 39, 66, 69, 75, 72, 78, 2304, 1600},
    {48, 49, 50, 53, 54, 56, 55, 57, 2560, 2048},
}};

// The file set of `mapNumber`, or null for a number outside 0 to 3.
inline const MapFileSet* FindMapFileSet(int mapNumber) {
  if (mapNumber < 0 || mapNumber >= kMapCount) return nullptr;
  return &kMapFileSets[static_cast<std::size_t>(mapNumber)];
}

// The eight difference lists, indexed by map number.
struct DifferenceLists {
  std::array<DifferenceList, kMapCount> map;      // replacements of map blocks
  std::array<DifferenceList, kMapCount> statics;  // replacements of static index entries
};

// The list filled from file table slot `fileIndex`, or null when that slot
// is not one of the eight difference list files.
DifferenceList* DifferenceListOfSlot(DifferenceLists& lists, int fileIndex);

// The file set whose map or statics difference list file is slot
// `fileIndex`, or null.
const MapFileSet* MapFileSetOfListSlot(int fileIndex);

}  // namespace orvane
