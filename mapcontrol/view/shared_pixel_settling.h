#pragma once
// The zoom level -4 settling: there two drawn blocks land on pixel column 0
// (or row 0), the ones at offsets -1 and +1 from the origin. The strips draw
// the later one there; this redraws that column (row) afterwards by the
// drawing order, so that the earlier block shows wherever the later one is
// absent. It reads the few records it needs one by one, with a record
// buffer of its own for one that lies across two segments.

#include <cstdint>

#include "mapcontrol/view/column_stream.h"
#include "mapcontrol/view/composition_lanes.h"

namespace orvane::composition {

// `frame`: frameWidth x frameHeight pixels, rowBytes apart; `windowTop`: the
// block window's first row.
void SettleSharedPixels(const CompositionFiles& files, const Lanes& columns, const Lanes& rows,
                        std::int32_t windowTop, std::uint8_t* frame, std::int32_t frameWidth,
                        std::int32_t frameHeight, std::size_t rowBytes);

}  // namespace orvane::composition
