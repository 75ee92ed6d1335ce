#pragma once
// The work split of one composition: the frame's drawn block columns are
// cut into strips of a few columns each, which far out keeps the number of
// column streams read side by side small, and each strip into runs of
// bands when threads share the frame. Strips and runs of bands are
// independent pieces of the frame; a worker pool may compose them side by
// side and the result is the same byte for byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapcontrol/view/composition.h"

namespace orvane::composition {

// Block columns per strip at a zoom level, on one thread or shared out by
// a pool (SIZE_MAX: whole frame rows). Chosen by measurement, the table
// next to the definition.
std::size_t StripColumns(std::int16_t zoomLevel, bool shared);

// One piece: block columns c0 <= c < c1 of the drawn ones, bands r0 <= r < r1.
struct Piece {
  std::size_t c0, c1, r0, r1;
};

struct WorkSplit {
  std::size_t columns = 0, rows = 0;  // drawn block columns and bands
  std::size_t stripColumns = 1;
  std::size_t strips = 0;
  std::size_t bandRuns = 1;  // runs of bands each strip is cut into

  std::size_t Pieces() const { return strips * bandRuns; }
  Piece At(std::size_t n) const {
    const std::size_t s = n / bandRuns, b = n % bandRuns;
    const std::size_t c0 = s * stripColumns;
    return {c0, std::min(columns, c0 + stripColumns), rows * b / bandRuns, rows * (b + 1) / bandRuns};
  }
};

// The pieces a shared frame is cut into per thread. The threads take them
// in turn as they finish, so the last to finish does so within about one
// piece of the others; more pieces start more column streams afresh. With
// the pool on two cores at 1920 x 1080, eight measured 2-6% faster than
// four at zoom levels -2 and -1 (where the strips' work differs most), the
// same at zoom 0, and twelve no faster.
inline constexpr std::size_t kPiecesPerThread = 8;

// The pieces of `columns` x `rows` drawn blocks for `threads` threads:
// strips of `stripColumns` columns, and with more than one thread enough
// runs of bands that each thread gets about kPiecesPerThread pieces.
WorkSplit SplitWork(std::size_t columns, std::size_t rows, std::size_t stripColumns, int threads);

// How many of the pool's threads pay for a frame of `columns` x `rows`
// drawn blocks: work (the blocks' samples, the frame's bytes) below what a
// pool's wake-up is worth stays on one.
int ThreadsWorthIt(const WorkerPool& pool, std::size_t columns, std::size_t rows, const ViewGeometry& geometry,
                   bool statics);

// The composition with `stripColumns` block columns per strip (0: the
// table's), for the benchmark that measures the table and for tests of
// strip edges; otherwise as ComposeMapImage.
void ComposeMapImageInStrips(const ViewState& view, const ViewGeometry& geometry, const MapFileBytes& files,
                             const CompositionSources& sources, std::vector<std::uint8_t>& frame,
                             WorkerPool* pool, std::size_t stripColumns);

}  // namespace orvane::composition
