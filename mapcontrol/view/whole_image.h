#pragma once
// The whole image of a map at a zoom level: the frame the control composes
// when the frame's origin block is (0, 0) and the frame covers the whole
// map. Windows of it (the tiles of a web map) are composed by the same
// composition and join without seams into exactly the whole image.

#include <cstdint>
#include <optional>
#include <vector>

#include "mapcontrol/view/composition.h"

namespace orvane {

struct ImageSize {
  std::int32_t width;
  std::int32_t height;
};

// The size in pixels of map `mapNumber`'s whole image at `zoomLevel`
// (-4..8): the map's width and height times 2^z, or divided by 2^-z below
// 0; nothing for another map number or zoom level.
std::optional<ImageSize> WholeImageSize(int mapNumber, int zoomLevel);

// Composes the window of `width` x `height` pixels (multiples of 8) whose
// top left pixel is (left, top) of map `mapNumber`'s whole image at
// `zoomLevel`, with statics where the control draws them when
// `drawStatics`. `frame` becomes the window's pixels (blue, green, red,
// rows top-down); pixels beyond the map are black. Reads only the given
// bytes. Throws std::bad_alloc when memory runs out.
void ComposeWholeImageWindow(int mapNumber, int zoomLevel, bool drawStatics, std::int32_t left,
                             std::int32_t top, std::int32_t width, std::int32_t height,
                             const MapFileBytes& files, const CompositionSources& sources,
                             std::vector<std::uint8_t>& frame, WorkerPool* pool = nullptr);

// The whole image in one piece (its size rounded up to multiples of 8,
// the rest black).
void ComposeWholeImage(int mapNumber, int zoomLevel, bool drawStatics, const MapFileBytes& files,
                       const CompositionSources& sources, std::vector<std::uint8_t>& frame,
                       ImageSize& size, WorkerPool* pool = nullptr);

}  // namespace orvane
