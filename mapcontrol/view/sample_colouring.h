#pragma once
// Colouring the samples of one block: the sampled cells' terrain from the
// radar colour table, then, where statics are drawn, each static record
// laid over the sample of its cell in one pass.
//
// A block's samples go to a `SampleTarget`: the strip's tile of 32-bit
// samples (Tile), or straight into the frame, one pixel per sample, where
// every block fills whole pieces of its frame rows (Frame, at zoom levels 0
// and -1 without scaling).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/pixel_rows.h"

#if ORVANE_PIXEL_ROWS_SSE2
#include <immintrin.h>
#endif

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

// The cells that `spb` samples per block axis take, as a mask of cell indexes.
constexpr std::uint64_t SampledCells(int spb) {
  std::uint64_t mask = 0;
  for (int j = 0; j < spb; ++j)
    for (int i = 0; i < spb; ++i) mask |= std::uint64_t{1} << ((i * 8) / spb + 8 * ((j * 8) / spb));
  return mask;
}

// The terrain of the sampled cells (`cells` at byte 4 of the block record).
template <int kSpb, typename Target>
inline void ColourTerrain(const std::uint8_t* cells, const std::uint32_t* radar, const Target& target) {
  constexpr int kStep = kBlockEdge / kSpb;  // cells between samples
  for (int j = 0; j < kSpb; ++j) {
    const std::uint8_t* row = cells + 3 * (j * kStep * kBlockEdge);
    auto sample = [&](int i) { return PixelOfColor(radar[CellTileId(row + 3 * i * kStep)]); };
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

#if ORVANE_PIXEL_ROWS_SSE2
// With AVX2, the eight cells of a cell row are coloured together: their
// tile numbers shuffled into eight lanes, the eight colours gathered from
// the radar table in one instruction, turned into pixels with one byte
// shuffle. Zoom levels 0 and 1 sample every cell, and there the scalar
// loads, swaps and stores were most of the composition's time; each block
// is one call, the check for the instruction set made once per block.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {

// The pixels of the eight cells from `row` (24 bytes) on, in eight lanes.
inline __m256i EightPixels(const std::uint8_t* row, const std::uint32_t* radar) {
  // Cells 0-3 from the first sixteen bytes, cells 4-7 from the sixteen
  // from byte 8 on (which end where the row does): tile numbers, zero-extended.
  const __m128i low = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                                       _mm_setr_epi8(0, 1, -1, -1, 3, 4, -1, -1, 6, 7, -1, -1, 9, 10, -1, -1));
  const __m128i high = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8)),
                                        _mm_setr_epi8(4, 5, -1, -1, 7, 8, -1, -1, 10, 11, -1, -1, 13, 14, -1, -1));
  const __m256i tiles = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const __m256i colours = _mm256_i32gather_epi32(reinterpret_cast<const int*>(radar), tiles, 4);
  // PixelOfColor in each lane: bytes 2, 1, 0 of the colour, the top byte zero.
  return _mm256_shuffle_epi8(colours, _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,
                                                       2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
}

// Every cell of the block (`cells` at byte 4 of its record) into a tile's
// 8 x 8 samples, rows `stride` apart.
[[gnu::noinline]] inline void ColourEveryCell(const std::uint8_t* cells, const std::uint32_t* radar,
                                               std::uint32_t* tile, std::size_t stride) {
  for (int j = 0; j < kBlockEdge; ++j) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tile + static_cast<std::size_t>(j) * stride),
                        EightPixels(cells + 3 * kBlockEdge * j, radar));
  }
}

// Every cell of the block into the frame, eight pixels (24 bytes) of each
// of eight rows `rowBytes` apart from `at` on; nothing beyond them.
[[gnu::noinline]] inline void ColourEveryCell(const std::uint8_t* cells, const std::uint32_t* radar,
                                               std::uint8_t* at, std::size_t rowBytes) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int j = 0; j < kBlockEdge; ++j, at += rowBytes) {
    const __m256i packed = _mm256_shuffle_epi8(EightPixels(cells + 3 * kBlockEdge * j, radar), pack);
    const __m128i first = _mm256_castsi256_si128(packed);     // pixels 0-3, twelve bytes
    const __m128i second = _mm256_extracti128_si256(packed, 1);  // pixels 4-7
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(first, _mm_slli_si128(second, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm_srli_si128(second, 4));
  }
}

}  // namespace avx2
#pragma GCC pop_options

#endif

// Whether ColourEveryCellWide colours with AVX2 on this processor.
inline bool WideColouringRuns() {
#if ORVANE_PIXEL_ROWS_SSE2
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// Every cell of the block coloured, with AVX2 where the processor has it;
// false where it was left to ColourTerrain.
inline bool ColourEveryCellWide(const std::uint8_t* cells, const std::uint32_t* radar, const TileTarget& target,
                                bool wide) {
#if ORVANE_PIXEL_ROWS_SSE2
  if (wide) {
    avx2::ColourEveryCell(cells, radar, target.at, target.stride);
    return true;
  }
#endif
  (void)cells, (void)radar, (void)target, (void)wide;
  return false;
}
inline bool ColourEveryCellWide(const std::uint8_t* cells, const std::uint32_t* radar, const FrameTarget& target,
                                bool wide) {
#if ORVANE_PIXEL_ROWS_SSE2
  if (wide) {
    avx2::ColourEveryCell(cells, radar, target.at, target.rowBytes);
    return true;
  }
#endif
  (void)cells, (void)radar, (void)target, (void)wide;
  return false;
}

// The static records `run` of the block laid over its sampled terrain: of
// the records on a cell the highest shows (of equal ones the later) where
// it stands at the terrain's height or above, else the terrain does. A
// record wins its cell when it is not below the cell's terrain nor below
// the last winner; each winner overwrites the sample at once, so the last
// one is what stays, and a cell nobody wins keeps its terrain: one pass
// over the records, none over the cells. Winners and records on unsampled
// cells write to a spare pixel instead, which keeps the loop free of
// branches that follow no pattern.
template <int kSpb, typename Target>
inline void LayStatics(std::span<const std::uint8_t> run, const std::uint8_t* cells, const std::uint32_t* radar,
                       const Target& target) {
  if (run.empty()) return;
  constexpr int kStep = kBlockEdge / kSpb;
  constexpr std::uint64_t kSampled = SampledCells(kSpb);
  std::int8_t best[kCellsPerBlock];
  std::memset(best, INT8_MIN, sizeof best);
  std::remove_pointer_t<decltype(target.Sample(0, 0))> spare[4] = {};
  const std::uint8_t* p = run.data();
  const std::uint8_t* const stop = p + run.size();
  for (; p < stop; p += kStaticRecordSize) {
    const int k = StaticCellIndex(p);
    if (k < 0) continue;  // stands on no cell
    // With fewer samples than cells most records lie on cells not drawn.
    if constexpr (kSampled != ~std::uint64_t{0}) {
      if (((kSampled >> k) & 1) == 0) continue;
    }
    const std::int8_t alt = StaticAltitude(p);
    const bool wins = alt >= best[k] && alt >= CellAltitude(cells + 3 * k);
    best[k] = wins ? alt : best[k];
    const bool shown = wins && ((kSampled >> k) & 1) != 0;
    auto* const sample = target.Sample((k % kBlockEdge) / kStep, k / kBlockEdge / kStep);
    target.Store(shown ? sample : spare, PixelOfColor(radar[StaticColourIndex(StaticItemId(p))]));
  }
}

}  // namespace orvane::composition
