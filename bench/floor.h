#pragma once
// The least work any composition of a view must do, against which the
// shipped one is measured: open and map the six files of the map file set
// afresh, load once each 64-byte line that holds a byte the view shows (the
// sampled cells of every drawn block, and with statics their index entries
// and static records, from the difference files where the lists say so),
// and write the frame once. Nothing is decoded beyond what finds the lines.

#include <cstdint>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/view_state.h"

namespace orvane::bench {

// Returns false when a file a composition needs does not open.
bool ComposeFloor(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client,
                  std::vector<std::uint8_t>& frame);

// The same with the six files mapped once and kept between calls (per map
// number, for the life of the process): the least a composition that kept
// its mappings between frames would still do. Compared with ComposeFloor it
// tells what opening, mapping and first touching the files cost per frame.
bool ComposeFloorKept(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client,
                      std::vector<std::uint8_t>& frame);

// The number of distinct 64-byte lines the floor loads for the view, for
// checking the floor itself.
std::uint64_t FloorLines(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client);

}  // namespace orvane::bench
