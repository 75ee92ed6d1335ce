#pragma once
// The drawn block columns (or rows) of a frame and the pixels each covers:
// the composition's map from blocks to frame pixels along one axis.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::composition {

// One drawn block column (or row) whose pixels reach into the frame.
struct Lane {
  std::int32_t block;       // block column (row) number
  std::int64_t firstPixel;  // pixel of its first sample, before clipping
  std::int32_t begin;       // pixels begin <= p < end inside the frame
  std::int32_t end;
};

struct Lanes {
  std::vector<Lane> lanes;
  // Where two drawn blocks land on the same pixels (only at zoom level -4,
  // for the blocks at offsets -1 and +1 from the origin, both on pixel 0),
  // the later one owns the lane and the earlier one is kept here, because it
  // shows through wherever the later block is absent.
  std::optional<std::int32_t> shadowed;
};

// The lanes of blocks start <= b < end, every `step`-th, of a frame
// `frameSize` pixels long whose pixel 0 shows block `origin`.
inline Lanes VisibleLanes(std::int32_t start, std::int32_t end, std::int32_t step, std::int32_t origin,
                          std::int32_t pixelsPerBlock, std::int32_t frameSize) {
  Lanes out;
  for (std::int64_t b = start; b < end; b += step) {
    // Integer division truncated toward zero, as the pixel rule has it.
    const std::int64_t first = ((b - origin) / step) * pixelsPerBlock;
    const std::int64_t last = first + pixelsPerBlock;
    const auto begin = static_cast<std::int32_t>(std::max<std::int64_t>(first, 0));
    const auto stop = static_cast<std::int32_t>(std::min<std::int64_t>(last, frameSize));
    if (begin >= stop) continue;
    const Lane lane{static_cast<std::int32_t>(b), first, begin, stop};
    if (!out.lanes.empty() && out.lanes.back().end > begin) {
      out.shadowed = out.lanes.back().block;
      out.lanes.back() = lane;
    } else {
      out.lanes.push_back(lane);
    }
  }
  return out;
}

// Whether every drawn block fills `pixels` pixels of the frame along this
// axis, unclipped, one per sample.
inline bool WholeBlocks(const Lanes& lanes, std::int32_t pixels) {
  for (const Lane& lane : lanes.lanes) {
    if (lane.firstPixel != lane.begin || lane.end - lane.begin != pixels) return false;
  }
  return true;
}

}  // namespace orvane::composition
