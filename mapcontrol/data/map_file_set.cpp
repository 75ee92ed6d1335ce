/*
 * Searches the four map file sets for the one that a difference list slot belongs to. The eight
 * list slots are all different, so the first match is the only one.
 */
#include "mapcontrol/data/map_file_set.h"

namespace orvane {

DifferenceList* DifferenceListOfSlot(DifferenceLists& lists, int fileIndex) {
  for (std::size_t n = 0; n < kMapFileSets.size(); ++n) {
    // The result points into `lists`: slot 78, for example, gives `lists.statics[2]`.
    if (kMapFileSets[n].mapDifferenceListFile == fileIndex) return &lists.map[n];
    if (kMapFileSets[n].staticsDifferenceListFile == fileIndex) return &lists.statics[n];
  }
  return nullptr;
}

const MapFileSet* MapFileSetOfListSlot(int fileIndex) {
  for (const MapFileSet& set : kMapFileSets) {
    if (set.mapDifferenceListFile == fileIndex || set.staticsDifferenceListFile == fileIndex) return &set;
  }
  return nullptr;
}

}  // namespace orvane
