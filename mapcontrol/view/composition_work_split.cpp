#include "mapcontrol/view/composition_work_split.h"

#include <algorithm>
#include <cstdint>

#include "mapcontrol/view/worker_pool.h"

namespace orvane::composition {

// Measured with `orvane-bench --strips` on the full-size synthetic client,
// map 0, statics off and on, 640 x 480, 1920 x 1080 and 3840 x 2160, on one
// pinned core and on two; see bench/README-strips.txt for the table.
// TABLE-PLACEHOLDER
std::size_t StripColumns(std::int16_t zoomLevel, bool shared) {
  switch (zoomLevel) {
    case -4: case -3: return 16;
    case -1: return 64;
    case 0: return shared ? 16 : SIZE_MAX;
    default: return SIZE_MAX;
  }
}

WorkSplit SplitWork(std::size_t columns, std::size_t rows, std::size_t stripColumns, int threads) {
  WorkSplit split;
  split.columns = columns;
  split.rows = rows;
  split.stripColumns = std::max<std::size_t>(1, std::min(columns, stripColumns));
  split.strips = (columns + split.stripColumns - 1) / split.stripColumns;
  const std::size_t wanted = std::size_t{4} * static_cast<std::size_t>(std::max(threads, 1));
  if (threads > 1 && split.strips < wanted) {
    split.bandRuns = std::max<std::size_t>(1, std::min(rows, (wanted + split.strips - 1) / split.strips));
  }
  return split;
}

int ThreadsWorthIt(const WorkerPool& pool, std::size_t columns, std::size_t rows, const ViewGeometry& g,
                   bool statics) {
  const double blocks = double(rows) * double(columns);
  const double samples = blocks * g.samplesPerBlock * g.samplesPerBlock;
  // Nanoseconds on one core, roughly, from the benchmark's single-thread figures.
  const double work = blocks * (statics ? 6.0 : 4.0) + samples * (statics ? 2.0 : 1.2) +
                      double(std::max(g.frameWidth, 0)) * double(std::max(g.frameHeight, 0)) * 0.12;
  const double least = pool.MinimumWork();
  if (least <= 0) return pool.Threads();
  if (work < least) return 1;
  return static_cast<int>(std::min<double>(pool.Threads(), work / (least / 2)));
}

}  // namespace orvane::composition
