#pragma once
// Composing the map image of one view: the terrain of the blocks in view,
// patched through the difference lists, optionally topped by the highest
// static object of each cell, coloured from the radar colour table and
// scaled to the zoom level's pixels. Overlays are drawn afterwards.

#include <cstdint>
#include <string>
#include <span>
#include <vector>

#include "mapcontrol/data/opened_map_file_set.h"
#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_file_bytes.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/view_state.h"

namespace orvane {

class WorkerPool;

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

// Composes the frame from file contents already at hand (the opened map
// file set of one composition, or buffers in tests). `frame` becomes
// frameWidth x frameHeight pixels of blue, green, red, rows top-down;
// everything the map does not cover is black. A record a file does not
// hold is absent: its block stays black, its statics are none. Nothing
// outside the given bytes is read. Throws std::bad_alloc when memory runs out.
//
// With a worker pool, a frame whose work pays for it is composed in pieces
// on the pool's threads as well as the caller's; the frame is the same byte
// for byte. The threads touch only the frame and the given bytes, and none
// is still at work when this returns.
void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const MapFileBytes& files, const CompositionSources& sources,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool = nullptr);

// The same from an opened map file set and its two lists.
void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const OpenedMapFileSet& files, const RadarColourTable& radarColours,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool = nullptr);

// The same into a frame the caller has allocated: `frame` holds exactly
// FrameByteCount(frameWidth, frameHeight) bytes.
void ComposeMapImageInto(const ViewState& view, const ViewGeometry& geometry, const OpenedMapFileSet& files,
                         const RadarColourTable& radarColours, std::span<std::uint8_t> frame,
                         WorkerPool* pool = nullptr);

}  // namespace orvane
