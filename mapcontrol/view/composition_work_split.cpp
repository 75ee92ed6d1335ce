#include "mapcontrol/view/composition_work_split.h"

#include <algorithm>
#include <cstdint>

#include "mapcontrol/view/worker_pool.h"

namespace orvane::composition {

// Measured with `orvane-bench --strips` on the full-size synthetic client,
// map 0, statics off and on, at 640 x 480, 1920 x 1080 and 3840 x 2160, on
// one pinned core and with the pool on two; bench/strip-widths.txt holds the
// whole table. The 1920 x 1080 rows, statics off, ms:
//
//   one core   4      8      16     32     64     128    whole
//   zoom -4    5.57   6.68   5.50   4.80   4.51   4.29   4.52
//   zoom -3    15.03  11.80  10.36  9.41   8.39   8.18   10.40
//   zoom -2    19.36  15.22  14.89  12.48  12.07  11.41  12.17
//   zoom -1    8.71   7.45   6.82   6.11   5.78   5.43   5.80
//   zoom 0     2.87   3.25   2.75   2.56   2.50   2.46   2.37
//   zoom 1     1.54   1.34   1.21   1.20   1.20   1.16   1.16
//   two cores
//   zoom -4    5.05   4.19   3.44   3.26   3.23   3.13   3.84
//   zoom -3    8.33   6.60   5.86   5.87   5.49   6.33   7.60
//   zoom -2    10.55  8.74   8.55   7.66   7.40   8.03   9.41
//   zoom -1    4.75   4.14   3.93   3.86   3.92   3.98   5.23
//   zoom 0     1.86   1.86   1.75   1.70   1.80   1.92   2.10
//   zoom 1     0.94   0.92   0.86   0.92   0.97   0.98   0.97
//
// Far out, strips of 128 columns on one thread (64 shared) keep the
// streams few enough to stay ahead of their loads while each frame line is
// written by one or two strips, not by many (narrow strips wrote each line
// up to three times at zoom -2). At zoom 0 whole rows are fastest on one
// thread at the common sizes, strips of 32 when shared. From zoom 1 on the
// blocks are few and whole rows are fastest or within the noise.
std::size_t StripColumns(std::int16_t zoomLevel, bool shared) {
  if (zoomLevel < 0) return shared ? 64 : 128;
  if (zoomLevel == 0) return shared ? 32 : SIZE_MAX;
  return SIZE_MAX;
}

WorkSplit SplitWork(std::size_t columns, std::size_t rows, std::size_t stripColumns, int threads) {
  WorkSplit split;
  split.columns = columns;
  split.rows = rows;
  split.stripColumns = std::max<std::size_t>(1, std::min(columns, stripColumns));
  split.strips = (columns + split.stripColumns - 1) / split.stripColumns;
  const std::size_t wanted = kPiecesPerThread * static_cast<std::size_t>(std::max(threads, 1));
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
