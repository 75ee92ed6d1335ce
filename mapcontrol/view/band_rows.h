#pragma once
// Writing the frame rows of one band of a strip from its tile of samples:
// sample row j covers pixelSize frame rows, each sample pixelSize pixels.
// A scaled row is packed into its first frame row and copied whole to the
// others it covers (CopyRow), so each frame line is written once. The first and the last strip also write
// the black margins left and right of the map.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mapcontrol/view/composition_lanes.h"
#include "mapcontrol/view/pixel_rows.h"

namespace orvane::composition {

// The pixels of a strip's rows: the map's samples cover xa <= x < xb, the
// black margins left <= x < xa and xb <= x < right.
struct StripPixels {
  std::int32_t left, xa, xb, right;
  std::int32_t pixelSize;
  std::size_t fullSamples;  // samples that cover pixelSize pixels each
  std::int32_t partial;     // pixels of the last sample, cut by the frame's edge (0: none)

  StripPixels(const Lanes& columns, std::size_t c0, std::size_t c1, std::int32_t frameWidth,
              std::int32_t pixelSize)
      : left(c0 == 0 ? 0 : columns.lanes[c0].begin), xa(columns.lanes[c0].begin), xb(columns.lanes[c1 - 1].end),
        right(c1 == columns.lanes.size() ? frameWidth : xb), pixelSize(pixelSize),
        fullSamples(static_cast<std::size_t>((xb - xa) / pixelSize)), partial((xb - xa) % pixelSize) {}
};

// `samplesWritten`: the samples are in every frame row of the band already;
// only the margins are left.
inline void WriteBandRows(const RowWriterFunctions& writer, const Lane& band, int samplesPerBlock,
                          const StripPixels& strip, const std::uint32_t* tile, std::size_t stride,
                          bool samplesWritten, std::uint8_t* frame, std::size_t rowBytes) {
  const std::int32_t p = strip.pixelSize;
  const std::size_t leftMargin = static_cast<std::size_t>(strip.xa - strip.left) * 3;
  const std::size_t rightMargin = static_cast<std::size_t>(strip.right - strip.xb) * 3;
  if (samplesWritten) {
    if (leftMargin == 0 && rightMargin == 0) return;
    for (std::int32_t y = band.begin; y < band.end; ++y) {
      std::uint8_t* const line = frame + static_cast<std::size_t>(y) * rowBytes;
      if (leftMargin != 0) std::memset(line + static_cast<std::size_t>(strip.left) * 3, 0, leftMargin);
      if (rightMargin != 0) std::memset(line + static_cast<std::size_t>(strip.xb) * 3, 0, rightMargin);
    }
    return;
  }
  for (std::int32_t j = 0; j < samplesPerBlock; ++j) {
    const std::int64_t top = band.firstPixel + std::int64_t{j} * p;
    const auto y0 = static_cast<std::int32_t>(std::max<std::int64_t>(top, band.begin));
    const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(top + p, band.end));
    if (y0 >= y1) continue;
    const std::uint32_t* samples = tile + static_cast<std::size_t>(j) * stride;
    std::uint8_t* const line = frame + static_cast<std::size_t>(y0) * rowBytes;
    // The first row whole, margins and the sample cut by the frame's edge
    // included, then one copy of it for each row it repeats to.
    std::uint8_t* const at = line + static_cast<std::size_t>(strip.xa) * 3;
    writer.packRuns(samples, strip.fullSamples, p, at);
    if (strip.partial > 0) {
      FillPixels(at + strip.fullSamples * static_cast<std::size_t>(p) * 3, strip.partial,
                 samples[strip.fullSamples]);
    }
    if (leftMargin != 0) std::memset(line + static_cast<std::size_t>(strip.left) * 3, 0, leftMargin);
    if (rightMargin != 0) std::memset(line + static_cast<std::size_t>(strip.xb) * 3, 0, rightMargin);
    CopyRow(line + static_cast<std::size_t>(strip.left) * 3, static_cast<std::size_t>(strip.right - strip.left) * 3,
            rowBytes, y1 - y0);
  }
}

}  // namespace orvane::composition
