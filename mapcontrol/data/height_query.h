#pragma once
// The terrain altitude of one map cell, read afresh from the client files.

#include <cstdint>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/map_file_set.h"

namespace orvane {

// The `altitude` of cell (x, y) of map `mapNumber`, from the map difference
// file when `mapDifferenceList` names the cell's block (that file alone, then)
// and from the map file otherwise. Each call opens the one file, reads the
// block's 196 bytes at one position and closes it; nothing is cached.
// Returns 0 when the file cannot be opened or does not hold the whole
// block, and, without opening any file, for a map number outside 0 to 3 or
// a cell outside that map.
std::int16_t GetMapHeight(const FileTable& table, const DifferenceList& mapDifferenceList,
                          int mapNumber, std::int16_t x, std::int16_t y);

// The same with the map difference list of `mapNumber` taken from `lists`;
// a map number outside 0 to 3 selects none and gives 0.
std::int16_t GetMapHeight(const FileTable& table, const DifferenceLists& lists, int mapNumber,
                          std::int16_t x, std::int16_t y);

}  // namespace orvane
