#pragma once
// Colouring the samples of one block: the sampled cells' terrain from the
// radar colour table, then, where statics are drawn, each static record
// laid over the sample of its cell in one pass.
//
// A block's samples go to a `SampleTarget`: the strip's tile of 32-bit
// samples (Tile), or straight into the frame, one pixel per sample, where
// every block fills whole pieces of its frame rows (Frame, at zoom levels 0
// and -1 without scaling), or 2 x 2 pixels per sample (DoubledFrame, zoom
// level 1).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "base/little_endian.h"
#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/pixel_rows.h"

namespace orvane::composition {

// Sample row j, column i of the block at tile + j * stride + i.
struct TileTarget {
  std::uint32_t* at;
  std::size_t stride;

  std::uint32_t* Sample(int i, int j) const { return at + static_cast<std::size_t>(j) * stride + i; }
  void Store(std::uint32_t* sample, std::uint32_t pixel) const { *sample = pixel; }
  template <int kSpb>
  void Black() const {
    for (int j = 0; j < kSpb; ++j) std::memset(Sample(0, j), 0, kSpb * sizeof(std::uint32_t));
  }
  void StoreFour(std::uint32_t* sample, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2,
                 std::uint32_t v3) const {
    sample[0] = v0;
    sample[1] = v1;
    sample[2] = v2;
    sample[3] = v3;
  }
};

// Sample row j, column i of the block at frame pixel at + j * rowBytes + 3 * i.
struct FrameTarget {
  std::uint8_t* at;
  std::size_t rowBytes;

  std::uint8_t* Sample(int i, int j) const { return at + static_cast<std::size_t>(j) * rowBytes + 3 * i; }
  void Store(std::uint8_t* sample, std::uint32_t pixel) const { StorePixel(sample, pixel); }
  template <int kSpb>
  void Black() const {
    for (int j = 0; j < kSpb; ++j) std::memset(Sample(0, j), 0, kSpb * 3);
  }
  void StoreFour(std::uint8_t* sample, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2,
                 std::uint32_t v3) const {
    scalar::StoreFour(sample, v0, v1, v2, v3);
  }
};

// The same with each sample 2 x 2 frame pixels (zoom level 1).
struct DoubledFrameTarget {
  std::uint8_t* at;
  std::size_t rowBytes;

  std::uint8_t* Sample(int i, int j) const { return at + static_cast<std::size_t>(2 * j) * rowBytes + 6 * i; }
  void Store(std::uint8_t* sample, std::uint32_t pixel) const {
    StorePixel(sample, pixel);
    StorePixel(sample + 3, pixel);
    StorePixel(sample + rowBytes, pixel);
    StorePixel(sample + rowBytes + 3, pixel);
  }
  template <int kSpb>
  void Black() const {
    for (int j = 0; j < 2 * kSpb; ++j) std::memset(at + static_cast<std::size_t>(j) * rowBytes, 0, kSpb * 6);
  }
};

// The bits of a static record's cell column (low byte) and row (high byte),
// read as one little-endian 16-bit value, that are set only where its cell
// is one that `spb` samples per block axis do not take, or no cell at all
// (8 and over): the samples take the cells whose column and row are
// multiples of 8 / spb.
constexpr unsigned NotSampledBits(int spb) {
  const unsigned inBlock = (kBlockEdge - 1) & ~static_cast<unsigned>(kBlockEdge / spb - 1);
  const unsigned notSampled = 0xFFu & ~inBlock;
  return notSampled | notSampled << 8;
}
static_assert(NotSampledBits(8) == 0xF8F8 && NotSampledBits(4) == 0xF9F9);

// The terrain of the sampled cells (`cells` at byte 4 of the block record).
template <int kSpb, typename Target>
inline void ColourTerrain(const std::uint8_t* cells, const std::uint32_t* radar, const Target& target) {
  constexpr int kStep = kBlockEdge / kSpb;  // cells between samples
  for (int j = 0; j < kSpb; ++j) {
    const std::uint8_t* row = cells + 3 * (j * kStep * kBlockEdge);
    auto sample = [&](int i) { return PixelOfColour(radar[CellTileId(row + 3 * i * kStep)]); };
    if constexpr (kSpb >= 4) {
      // Four at a time, from registers.
      for (int i = 0; i < kSpb; i += 4) {
        target.StoreFour(target.Sample(i, j), sample(i), sample(i + 1), sample(i + 2), sample(i + 3));
      }
    } else {
      for (int i = 0; i < kSpb; ++i) target.Store(target.Sample(i, j), sample(i));
    }
  }
}

// The static records `run` of the block laid over its sampled terrain: of
// the records on a cell the highest shows (of equal ones the later) where
// it stands at the terrain's height or above, else the terrain does. A
// record wins its cell when it is not below the cell's terrain nor below
// the last winner; each winner overwrites the sample at once, so the last
// one is what stays, and a cell nobody wins keeps its terrain: one pass
// over the records, none over the cells. Only winners are coloured. (With
// no branch on winning, writing every record's colour to the sample or to
// a spare pixel, and finding the winners first and colouring them after,
// both measured slower: most records win, and the branch is mostly right.)
// `winner(k, record)` is called for each winner in the records' order;
// LayStatics stores it at once.
template <int kSpb, typename Winner>
inline void ForEachWinningStatic(std::span<const std::uint8_t> run, const std::uint8_t* cells, Winner&& winner) {
  std::int8_t best[kCellsPerBlock];
  std::memset(best, INT8_MIN, sizeof best);
  const std::uint8_t* const stop = run.data() + run.size();
  for (const std::uint8_t* p = run.data(); p < stop; p += kStaticRecordSize) {
    // The record's cell column and row in one load, tested at once for a
    // cell not sampled (with fewer samples than cells most records lie on
    // cells not drawn) or none (a column or row from 8 on).
    const unsigned xy = base::ReadU16LE(p + 2);
    if ((xy & NotSampledBits(kSpb)) != 0) continue;
    // Column x + 8 * row y: with both below 8, xy >> 5 is 8 * y, and the
    // row's own bits from bit 8 on fall outside the mask.
    const unsigned k = (xy + (xy >> 5)) & (kCellsPerBlock - 1);
    const std::int8_t alt = StaticAltitude(p);
    if (alt < best[k] || alt < CellAltitude(cells + 3 * k)) continue;
    best[k] = alt;
    winner(k, p);
  }
}

template <int kSpb, typename Target>
inline void LayStatics(std::span<const std::uint8_t> run, const std::uint8_t* cells, const std::uint32_t* radar,
                       const Target& target) {
  if (run.empty()) return;
  constexpr int kStep = kBlockEdge / kSpb;
  ForEachWinningStatic<kSpb>(run, cells, [&](int k, const std::uint8_t* p) {
    target.Store(target.Sample((k % kBlockEdge) / kStep, k / kBlockEdge / kStep),
                 PixelOfColour(radar[StaticColourIndex(StaticItemId(p))]));
  });
}

// The same for a whole block (every cell a sample) written with its statics
// in one go: each winner's radar entry replaces its cell's in `indexes`
// (the cells' own, TileIndexes), which the row writer colours, so each
// frame pixel is stored once (laying them over the written block stored
// four pixels again per winner at zoom level 1).
inline void PutWinningStatics(std::span<const std::uint8_t> run, const std::uint8_t* cells, BlockIndexes& indexes) {
  ForEachWinningStatic<kBlockEdge>(run, cells, [&](int k, const std::uint8_t* p) {
    indexes.at[k] = StaticColourIndex(StaticItemId(p));
  });
}

// The same into a copy of the block's cells (`copy`, 64 cells of 3 bytes):
// each winner's radar entry written over its cell's tile number, so the
// copy is coloured as a block without statics is. At 2 x 2 pixels per cell
// (zoom level 1) that measured 4-8% faster for whole compositions with
// statics than gathering every cell's entry first: a copy of 192 bytes
// costs fewer instructions than picking 64 tile numbers out of them.
inline void PutWinningStaticsInCells(std::span<const std::uint8_t> run, const std::uint8_t* cells,
                                     std::uint8_t* copy) {
  std::memcpy(copy, cells, kCellsPerBlock * 3);
  ForEachWinningStatic<kBlockEdge>(run, cells, [&](int k, const std::uint8_t* p) {
    const std::uint16_t entry = StaticColourIndex(StaticItemId(p));
    copy[3 * k] = static_cast<std::uint8_t>(entry);
    copy[3 * k + 1] = static_cast<std::uint8_t>(entry >> 8);
  });
}

}  // namespace orvane::composition
