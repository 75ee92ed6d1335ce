#pragma once
// Composing the map image of one view: the terrain of the blocks in view,
// patched through the difference lists, optionally topped by the highest
// static object of each cell, coloured from the radar colour table and
// scaled to the zoom level's pixels. Overlays are drawn afterwards.

#include <cstdint>
#include <string>
#include <vector>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/view_state.h"

namespace orvane {

class WorkerPool;

// The six files a composition reads, in the order they are opened.
struct MapFileSetPaths {
  std::u16string mapFile;
  std::u16string staticIndexFile;
  std::u16string staticsFile;
  std::u16string mapDifferenceFile;
  std::u16string staticsDifferenceFile;
  std::u16string staticIndexDifferenceFile;
};

// The current paths of `set`'s six files in the file table.
MapFileSetPaths MapFileSetPathsOf(const FileTable& table, const MapFileSet& set);

// What a composition reads besides the files: the two difference lists of
// the map number and the radar colours.
struct CompositionSources {
  const DifferenceList& mapDifferences;
  const DifferenceList& staticsDifferences;
  const RadarColourTable& radarColours;
};

// The block window: block columns xStart <= x < xEnd and rows yStart <= y <
// yEnd, the blocks the frame spans plus a margin of 5 on each side, cut at
// the map's edges, at least one block each way.
struct BlockWindow {
  std::int32_t xStart, xEnd;
  std::int32_t yStart, yEnd;
};
BlockWindow ComputeBlockWindow(const ViewState& view, const ViewGeometry& geometry);

// Whether static objects are drawn: asked for, and a zoom level of -1 or
// higher (further out they are not even read).
bool StaticsDrawn(const ViewState& view, const ViewGeometry& geometry);

// Opens the six files through read-only mappings, composes the frame and
// releases every file before returning. `frame` becomes frameWidth x
// frameHeight pixels of blue, green, red, rows top-down; everything the
// map does not cover is black. Returns false, with `frame` unspecified,
// when the map file, the static index file or the statics file cannot be
// opened; a difference file that cannot be opened counts as empty. Throws
// std::bad_alloc when memory runs out; the files are released then too.
bool ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const MapFileSetPaths& paths, const CompositionSources& sources,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool = nullptr);

// The same from file contents already at hand (mapped or in memory). A
// record a file does not hold is absent: its block stays black, its
// statics are none. Nothing outside the given bytes is read.
void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const MapFileBytes& files, const CompositionSources& sources,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool = nullptr);

}  // namespace orvane
