/*
 * Redraws the frame's left pixel column, top pixel row or both when their lanes carry a shadowed
 * block. For each pixel there it lists the block columns and rows landing on it, tries their pairs
 * in order until one yields a record, and stores that block's colour over what the frame held.
 */
#include "mapcontrol/view/shared_pixel_settling.h"

#include <array>
#include <utility>

#include "mapcontrol/view/frame_pixels.h"

namespace orvane::composition {

void SettleSharedPixels(const CompositionFiles& files, const Lanes& columns, const Lanes& rows,
                        std::int32_t windowTop, std::uint8_t* frame, std::int32_t frameWidth,
                        std::int32_t frameHeight, std::size_t rowBytes) {
  if (!columns.shadowed && !rows.shadowed) return;
  std::array<std::uint8_t, kMapBlockSize> straddling;
  // The blocks that land on a pixel, in drawing order.
  auto candidates = [](const Lanes& lanes, std::int32_t pixel) {
    std::array<std::int32_t, 2> blocks{};
    int n = 0;
    for (const Lane& lane : lanes.lanes) {
      if (lane.begin <= pixel && pixel < lane.end) blocks[n++] = lane.block;
    }
    // Added second, the shadowed block is tried only after the lane's own; requiring n == 1 also
    // keeps the count within the two slots.
    if (pixel == 0 && lanes.shadowed && n == 1) blocks[n++] = *lanes.shadowed;
    return std::pair{blocks, n};
  };
  auto redraw = [&](std::int32_t x, std::int32_t y) {
    const auto [bxs, nx] = candidates(columns, x);
    const auto [bys, ny] = candidates(rows, y);
    // Stays 0, black, and is still stored when no pair yields a record.
    std::uint32_t pixel = 0;
    bool found = false;
    // With two columns and two rows the pairs run (0,0), (0,1), (1,0), (1,1).
    for (int a = 0; a < nx && !found; ++a) {
      if (!files.ColumnInMap(bxs[a], windowTop)) continue;
      for (int b = 0; b < ny && !found; ++b) {
        const std::uint32_t block = BlockNumber(bxs[a], bys[b], files.blocksDown);
        const RecordSource source =
            EffectiveRecordSource(block, FindDifferencePosition(files.sources.mapDifferences, block));
        std::size_t hint = 0;
        const std::uint8_t* record =
            source.absent ? nullptr
            : source.fromDifference ? files.mapDifference.Record(source.record)
                                    : files.map.Record(source.record, hint, straddling.data());
        if (record == nullptr) continue;
        // One sample per block, its first cell; no statics this far out.
        pixel = PixelOfColour(files.sources.radarColours[CellTileId(BlockCells(record))]);
        found = true;
      }
    }
    StorePixel(frame + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3, pixel);
  };
  if (columns.shadowed) {
    for (std::int32_t y = 0; y < frameHeight; ++y) redraw(0, y);
  }
  // If both are shadowed, pixel (0, 0) is redrawn with the same result, as redraw never reads the
  // frame.
  if (rows.shadowed) {
    for (std::int32_t x = 0; x < frameWidth; ++x) redraw(x, 0);
  }
}

}  // namespace orvane::composition
