#include "mapcontrol/view/composition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/frame_size.h"
#include "mapcontrol/view/pixel_rows.h"
#include "mapcontrol/view/worker_pool.h"

// The frame is built in strips of block columns, each strip band by band
// (a band is one drawn block row): the strip's blocks of the band are
// coloured into a small tile of samples, then each frame row of the band is
// written once across the strip, a sample as a run of pixelSize pixels, and
// copied to the rows that repeat it. Each block column is read as one
// forward stream: its records follow each other in the map file, so the
// next one is a pointer step away, and the difference lists are walked by a
// cursor that stops only at listed blocks. Blocks whose pixels all fall
// outside the frame are never read. Every byte of the frame is written
// exactly once, black included, so it needs no clearing first. The few
// pixels where two drawn blocks meet (zoom level -4) are settled afterwards
// by the drawing order.
//
// Strips (far out) or runs of bands (close in) are independent pieces of
// the frame, which a worker pool may compose side by side; the result is
// the same byte for byte.

namespace orvane {
namespace {

constexpr std::int32_t kWindowMargin = 5;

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

Lanes VisibleLanes(std::int32_t start, std::int32_t end, std::int32_t step, std::int32_t origin,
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

// A difference list walked forward with the blocks of one column: `next`
// is the block of the next entry, so that the blocks before it are known to
// be unlisted with one comparison each.
struct ListWalk {
  DifferenceCursor cursor;
  std::uint32_t next = UINT32_MAX;

  void Start(const DifferenceList& list, std::uint32_t first) {
    cursor = DifferenceCursor(list, first);
    next = cursor.NextListed(list);
  }
  // FindDifferencePosition(list, block), for a block not below the last one.
  std::int32_t Position(const DifferenceList& list, std::uint32_t block) {
    const std::int32_t position = cursor.Advance(list, block);
    next = position == -1 ? cursor.NextListed(list) : block + 1;
    return position;
  }
};

// The highest static object of each cell of one block: `cells` marks the
// cells that have one, and only their colour indexes are set. A cell
// without one holds an altitude no record lies below, so that a first
// record wins as a higher one does, without a branch.
struct BlockStatics {
  std::uint64_t cells = 0;
  std::array<std::int8_t, 64> altitude;
  std::array<std::uint16_t, 64> colourIndex;  // radar entry of the winner's item

  // `entry`: the block's effective 12-byte index entry, or null when absent;
  // `staticsFile`: the file it points into.
  void Gather(const std::uint8_t* entry, std::span<const std::uint8_t> staticsFile) {
    cells = 0;
    const std::span<const std::uint8_t> run = StaticRun(entry, staticsFile);
    if (run.empty()) return;
    altitude.fill(INT8_MIN);
    const std::uint8_t* p = run.data();
    const std::uint8_t* const stop = p + run.size();
    for (; p < stop; p += kStaticRecordSize) {
      const int k = StaticCellIndex(p);
      if (k < 0) continue;  // stands on no cell
      const std::int8_t alt = StaticAltitude(p);
      const std::uint16_t colour = StaticColourIndex(StaticItemId(p));
      // Of equal altitudes the later record wins.
      const bool wins = altitude[k] <= alt;
      altitude[k] = wins ? alt : altitude[k];
      colourIndex[k] = wins ? colour : colourIndex[k];
      cells |= std::uint64_t{1} << k;
    }
  }
};

// The cells that `spb` samples per block axis take, as a mask of cell indexes.
constexpr std::uint64_t SampledCells(int spb) {
  std::uint64_t mask = 0;
  for (int j = 0; j < spb; ++j)
    for (int i = 0; i < spb; ++i) mask |= std::uint64_t{1} << ((i * 8) / spb + 8 * ((j * 8) / spb));
  return mask;
}

// The samples of one block (`cells` at byte 4 of its record), sample row j
// to tile + j * stride.
template <int kSpb>
inline void ColourTerrain(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* tile,
                          std::size_t stride) {
  constexpr int kStep = kBlockEdge / kSpb;  // cells between samples
  for (int j = 0; j < kSpb; ++j) {
    const std::uint8_t* row = cells + 3 * (j * kStep * kBlockEdge);
    for (int i = 0; i < kSpb; ++i) {
      const std::uint8_t* cell = row + 3 * i * kStep;
      tile[j * stride + i] = PixelOfColor(radar[CellTileId(cell)]);
    }
  }
}

// Where a static stands at the terrain's height or above, it covers the
// terrain: only the sampled cells that carry one are looked at again, and
// each is written either way, without a branch (which statics cover the
// terrain follows no pattern).
inline std::uint32_t StaticsCellPixel(const std::uint8_t* cells, const BlockStatics& top, int k,
                                      const std::uint32_t* radar) {
  const std::uint8_t* cell = cells + 3 * k;
  const bool covered = top.altitude[k] >= CellAltitude(cell);
  const std::uint32_t index = covered ? top.colourIndex[k] : CellTileId(cell);
  return PixelOfColor(radar[index]);
}

template <int kSpb>
inline void ColourStatics(const std::uint8_t* cells, const BlockStatics& top, const std::uint32_t* radar,
                          std::uint32_t* tile, std::size_t stride) {
  constexpr int kStep = kBlockEdge / kSpb;
  for (std::uint64_t mask = top.cells & SampledCells(kSpb); mask != 0; mask &= mask - 1) {
    const int k = std::countr_zero(mask);
    tile[(k / kBlockEdge / kStep) * stride + (k % kBlockEdge) / kStep] = StaticsCellPixel(cells, top, k, radar);
  }
}

// The same written straight into the frame, one pixel per sample, sample
// row j at `at` + j * rowBytes: at zoom levels 0 and -1 a block's samples
// fill whole pieces of its frame rows.
template <int kSpb>
inline void ColourTerrainInto(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                              std::size_t rowBytes) {
  constexpr int kStep = kBlockEdge / kSpb;
  auto sample = [&](const std::uint8_t* row, int i) {
    const std::uint8_t* cell = row + 3 * i * kStep;
    return PixelOfColor(radar[CellTileId(cell)]);
  };
  for (int j = 0; j < kSpb; ++j, at += rowBytes) {
    const std::uint8_t* row = cells + 3 * (j * kStep * kBlockEdge);
    for (int i = 0; i < kSpb; i += 4) {
      scalar::StoreFour(at + 3 * i, sample(row, i), sample(row, i + 1), sample(row, i + 2), sample(row, i + 3));
    }
  }
}

// The same into the frame.
template <int kSpb>
inline void ColourStaticsInto(const std::uint8_t* cells, const BlockStatics& top, const std::uint32_t* radar,
                              std::uint8_t* at, std::size_t rowBytes) {
  constexpr int kStep = kBlockEdge / kSpb;
  for (std::uint64_t mask = top.cells & SampledCells(kSpb); mask != 0; mask &= mask - 1) {
    const int k = std::countr_zero(mask);
    StorePixel(at + (k / kBlockEdge / kStep) * rowBytes + 3 * ((k % kBlockEdge) / kStep),
               StaticsCellPixel(cells, top, k, radar));
  }
}

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// One block column of a strip, read from its first drawn block downward.
// The map file may come in segments (the chunks of a packed container):
// the stream walks the records of one segment by pointer, and looks for the
// next segment when it runs out.
struct ColumnStream {
  std::uint32_t block = 0;                  // the column's next drawn block
  const std::uint8_t* record = nullptr;     // its base record, when `left` > 0
  std::int64_t left = 0;                    // base records from `record` on, one after the other
  std::size_t segment = 0;                  // where the last base record was found
  bool mapEnded = false;                    // no base record lies at or beyond `block`
  const std::uint8_t* entry = nullptr;      // its base static index entry, when `entriesLeft` > 0
  std::int64_t entriesLeft = 0;
  bool skipped = false;                     // the whole column is not drawn
  ListWalk mapList;
  ListWalk staticsList;
};

// What one thread needs for its pieces of the frame.
struct Scratch {
  std::vector<std::uint32_t> tile;
  std::vector<ColumnStream> streams;
  std::array<std::uint8_t, kMapBlockSize> straddling;  // a block across two segments
};

class Composer {
 public:
  Composer(const ViewState& view, const ViewGeometry& g, const MapFileBytes& files,
           const CompositionSources& sources)
      : m_view(view), m_g(g), m_files(files), m_sources(sources),
        m_map(files.mapFile, kMapBlockSize),
        m_mapEnd(files.mapFile.end()),
        m_mapDifference(files.mapDifferenceFile, kMapBlockSize),
        m_staticIndex(files.staticIndexFile, kStaticIndexEntrySize),
        m_staticIndexDifference(files.staticIndexDifferenceFile, kStaticIndexEntrySize),
        m_bh(view.MapHeight() / kBlockEdge),
        m_blockCount(std::int64_t{view.MapWidth() / kBlockEdge} * m_bh),
        m_statics(StaticsDrawn(view, g)) {}

  void Compose(std::vector<std::uint8_t>& frame, WorkerPool* pool) {
    const std::int32_t fw = std::max(m_g.frameWidth, 0);
    const std::int32_t fh = std::max(m_g.frameHeight, 0);
    // A frame whose size does not fit in memory's address range cannot be
    // allocated, as far as the caller is concerned.
    const std::optional<std::size_t> bytes = FrameByteCount(fw, fh);
    if (!bytes) throw std::bad_alloc();
    frame.resize(*bytes);
    if (frame.empty()) return;
    m_frame = frame.data();
    m_fw = fw;
    m_rowBytes = static_cast<std::size_t>(fw) * 3;

    const BlockWindow w = ComputeBlockWindow(m_view, m_g);
    const std::int32_t pixelsPerBlock = m_g.samplesPerBlock * m_g.pixelSize;
    m_yStart = w.yStart;
    m_columns = VisibleLanes(w.xStart, w.xEnd, m_g.blockStep, m_g.originBlockX, pixelsPerBlock, fw);
    m_rows = VisibleLanes(w.yStart, w.yEnd, m_g.blockStep, m_g.originBlockY, pixelsPerBlock, fh);
    const std::vector<Lane>& cols = m_columns.lanes;
    const std::vector<Lane>& rows = m_rows.lanes;

    // Rows no block reaches are black.
    const std::int32_t rowsBegin = rows.empty() || cols.empty() ? fh : rows.front().begin;
    const std::int32_t rowsEnd = rows.empty() || cols.empty() ? fh : rows.back().end;
    std::memset(m_frame, 0, static_cast<std::size_t>(rowsBegin) * m_rowBytes);
    std::memset(m_frame + static_cast<std::size_t>(rowsEnd) * m_rowBytes, 0,
                static_cast<std::size_t>(fh - rowsEnd) * m_rowBytes);
    if (rows.empty() || cols.empty()) return;
    m_direct = m_g.pixelSize == 1 && m_g.samplesPerBlock >= 4 &&
               WholeBlocks(m_columns, m_g.samplesPerBlock) && WholeBlocks(m_rows, m_g.samplesPerBlock);

    // Far out a view spans hundreds of block columns, which read band by
    // band would be as many scattered streams: strips of a few keep them
    // few. Closer in, long row pieces write the frame faster than few
    // streams read the files; from zoom level 0 on whole frame rows are
    // written at once, and the pieces shared out are runs of bands.
    const int threads = pool != nullptr ? Threads(*pool, rows.size(), cols.size()) : 1;
    const std::size_t stripColumns = std::min(cols.size(), StripColumns(m_g.zoomLevel, threads > 1));
    const std::size_t strips = (cols.size() + stripColumns - 1) / stripColumns;
    std::size_t bandRuns = 1;
    if (threads > 1 && strips < std::size_t{4} * threads) {
      bandRuns = std::min(rows.size(), (std::size_t{4} * threads + strips - 1) / strips);
    }
    const std::size_t pieces = strips * bandRuns;
    auto piece = [&](Scratch& scratch, std::size_t n) {
      const std::size_t s = n / bandRuns, b = n % bandRuns;
      const std::size_t c0 = s * stripColumns, c1 = std::min(cols.size(), c0 + stripColumns);
      const std::size_t r0 = rows.size() * b / bandRuns, r1 = rows.size() * (b + 1) / bandRuns;
      ComposePiece(c0, c1, r0, r1, scratch);
    };
    if (threads > 1) {
      std::vector<Scratch> scratch(static_cast<std::size_t>(pool->Threads()));
      pool->Run(pieces, [&](int worker, std::size_t n) { piece(scratch[static_cast<std::size_t>(worker)], n); });
    } else {
      Scratch scratch;
      for (std::size_t n = 0; n < pieces; ++n) piece(scratch, n);
    }
    if (m_columns.shadowed || m_rows.shadowed) RedrawSharedPixels(fw, fh);
  }

 private:
  // Block columns per strip, by zoom level, as measured on the full-size
  // synthetic client: at -2 two lines of every block are read, and fewer
  // streams keep ahead of them; at -1 the samples of a band fill long row
  // pieces. At zoom level 0 threads that share a frame do better with
  // strips than with runs of whole rows.
  static std::size_t StripColumns(std::int16_t zoomLevel, bool shared) {
    switch (zoomLevel) {
      case -4: case -3: return 16;
      case -2: return 4;
      case -1: return 64;
      case 0: return shared ? 16 : SIZE_MAX;
      default: return SIZE_MAX;
    }
  }
  static constexpr std::int64_t kPrefetchBands = 2;

  // How many threads pay for a frame: work (the blocks' samples, the
  // frame's bytes) below what a pool's wake-up is worth stays on one.
  int Threads(const WorkerPool& pool, std::size_t rows, std::size_t cols) const {
    const double samples = double(rows) * double(cols) * m_g.samplesPerBlock * m_g.samplesPerBlock;
    const double blocks = double(rows) * double(cols);
    // Nanoseconds on one core, roughly, from the benchmark's single-thread figures.
    const double work = blocks * (m_statics ? 6.0 : 4.0) + samples * (m_statics ? 2.0 : 1.2) +
                        double(m_fw) * double(std::max(m_g.frameHeight, 0)) * 0.12;
    const double least = pool.MinimumWork();
    if (least <= 0) return pool.Threads();
    if (work < least) return 1;
    return static_cast<int>(std::min<double>(pool.Threads(), work / (least / 2)));
  }

  void ComposePiece(std::size_t c0, std::size_t c1, std::size_t r0, std::size_t r1, Scratch& scratch) {
    switch (m_g.samplesPerBlock) {
      case 1: return ComposePieceOf<1, false>(c0, c1, r0, r1, scratch);
      case 2: return ComposePieceOf<2, false>(c0, c1, r0, r1, scratch);
      case 4:
        if (m_direct) return ComposePieceOf<4, true>(c0, c1, r0, r1, scratch);
        return ComposePieceOf<4, false>(c0, c1, r0, r1, scratch);
      default:
        if (m_direct) return ComposePieceOf<8, true>(c0, c1, r0, r1, scratch);
        return ComposePieceOf<8, false>(c0, c1, r0, r1, scratch);
    }
  }

  // Whether every drawn block fills samplesPerBlock x samplesPerBlock
  // pixels of the frame, one per sample, so that its samples can go
  // straight into the frame.
  static bool WholeBlocks(const Lanes& lanes, std::int32_t pixels) {
    for (const Lane& lane : lanes.lanes) {
      if (lane.firstPixel != lane.begin || lane.end - lane.begin != pixels) return false;
    }
    return true;
  }

  // kDirect: the samples go straight into the frame, not through the tile.
  template <int kSpb, bool kDirect>
  void ComposePieceOf(std::size_t c0, std::size_t c1, std::size_t r0, std::size_t r1, Scratch& scratch) {
    const std::vector<Lane>& cols = m_columns.lanes;
    const std::vector<Lane>& rows = m_rows.lanes;
    const std::size_t n = c1 - c0;
    const std::size_t stride = n * kSpb;
    scratch.tile.resize(stride * kSpb);
    scratch.streams.resize(n);
    std::uint32_t* const tile = scratch.tile.data();
    ColumnStream* const streams = scratch.streams.data();
    const std::int32_t step = m_g.blockStep;
    for (std::size_t c = 0; c < n; ++c) StartStream(streams[c], cols[c0 + c].block, rows[r0].block);

    // The strip's pixels: the first strip also takes the black margin left
    // of the map, the last the one right of it.
    const std::int32_t xa = cols[c0].begin, xb = cols[c1 - 1].end;
    const std::int32_t left = c0 == 0 ? 0 : xa;
    const std::int32_t right = c1 == cols.size() ? m_fw : xb;
    const std::int32_t p = m_g.pixelSize;
    const std::size_t fullSamples = static_cast<std::size_t>((xb - xa) / p);
    const std::int32_t partial = (xb - xa) % p;
    const std::uint32_t* radar = m_sources.radarColours.data();
    const std::int64_t ahead = kPrefetchBands * step * static_cast<std::int64_t>(kMapBlockSize);

    for (std::size_t r = r0; r < r1; ++r) {
      const Lane& row = rows[r];
      for (std::size_t c = 0; c < n; ++c) {
        ColumnStream& s = streams[c];
        if (s.left > kPrefetchBands * step) {
          const std::uint8_t* next = s.record + ahead;
          Prefetch(next + 4);
          if constexpr (kSpb >= 2) Prefetch(next + 4 + 96);
          if constexpr (kSpb >= 4) {
            Prefetch(next + 64);
            Prefetch(next + 160);
          }
        }
        if (m_statics) PrefetchStatics(s, step);
        if constexpr (kDirect) {
          ColourBlockInto<kSpb>(s, scratch, radar, m_frame + static_cast<std::size_t>(row.begin) * m_rowBytes +
                                              static_cast<std::size_t>(cols[c0 + c].begin) * 3);
        } else {
          ColourBlock<kSpb>(s, scratch, radar, tile + c * kSpb, stride);
        }
        Step(s, step);
      }
      for (std::int32_t j = 0; j < kSpb; ++j) {
        const std::int64_t top = row.firstPixel + std::int64_t{j} * p;
        const auto y0 = static_cast<std::int32_t>(std::max<std::int64_t>(top, row.begin));
        const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(top + p, row.end));
        if (y0 >= y1) continue;
        std::uint8_t* line = m_frame + static_cast<std::size_t>(y0) * m_rowBytes;
        const std::uint32_t* samples = tile + static_cast<std::size_t>(j) * stride;
        std::uint8_t* at = line + static_cast<std::size_t>(xa) * 3;
        if constexpr (!kDirect) {
          PackRuns(samples, fullSamples, p, at);
          if (partial > 0) FillPixels(at + fullSamples * p * 3, partial, samples[fullSamples]);
        }
        std::memset(line + static_cast<std::size_t>(left) * 3, 0, static_cast<std::size_t>(xa - left) * 3);
        std::memset(line + static_cast<std::size_t>(xb) * 3, 0, static_cast<std::size_t>(right - xb) * 3);
        const std::size_t segment = static_cast<std::size_t>(right - left) * 3;
        for (std::int32_t y = y0 + 1; y < y1; ++y) {
          std::memcpy(line + static_cast<std::size_t>(y - y0) * m_rowBytes + static_cast<std::size_t>(left) * 3,
                      line + static_cast<std::size_t>(left) * 3, segment);
        }
      }
    }
  }

  void StartStream(ColumnStream& s, std::int32_t bx, std::int32_t by) const {
    s.block = BlockNumber(bx, by, m_bh);
    // The window's first block of the column must lie in the map.
    const std::int64_t n = std::int64_t{bx} * m_bh + m_yStart;
    s.skipped = n < 0 || n >= m_blockCount;
    s.left = 0;
    s.segment = 0;
    s.mapEnded = false;
    const RecordRun entries = m_staticIndex.RecordsFrom(s.block);
    s.entry = entries.record;
    s.entriesLeft = static_cast<std::int64_t>(entries.count);
    s.mapList.Start(m_sources.mapDifferences, s.block);
    if (m_statics) s.staticsList.Start(m_sources.staticsDifferences, s.block);
  }

  // The base records of the stream from its block on, when the last run is
  // used up: the rest of a segment, or a record gathered from two.
  void Refill(ColumnStream& s, Scratch& scratch) const {
    const RecordRun run = m_map.RecordsFrom(s.block, s.segment, scratch.straddling.data());
    s.record = run.record;
    s.left = static_cast<std::int64_t>(run.count);
    if (run.record == nullptr) s.mapEnded = std::uint64_t{s.block} * kMapBlockSize >= m_mapEnd;
  }

  // On to the column's next drawn block.
  static void Step(ColumnStream& s, std::int32_t step) {
    s.block += static_cast<std::uint32_t>(step);
    if (s.left > step) s.record += step * static_cast<std::int64_t>(kMapBlockSize);
    s.left -= step;
    if (s.entriesLeft > step) s.entry += step * static_cast<std::int64_t>(kStaticIndexEntrySize);
    s.entriesLeft -= step;
  }

  // Asks for the static records of the stream's block a band ahead, whose
  // index entry was asked for before.
  void PrefetchStatics(const ColumnStream& s, std::int32_t step) const {
    const std::int64_t ahead = 2 * step;
    if (s.entriesLeft > ahead) Prefetch(s.entry + ahead * static_cast<std::int64_t>(kStaticIndexEntrySize));
    if (s.entriesLeft <= step) return;
    const std::uint8_t* entry = s.entry + step * static_cast<std::int64_t>(kStaticIndexEntrySize);
    const std::uint32_t offset = EntryOffset(entry);
    const std::uint32_t length = EntryLength(entry);
    const std::span<const std::uint8_t> data = m_files.staticsFile;
    if (offset == kNoStatics || offset >= data.size()) return;
    const std::size_t end = std::min<std::size_t>(data.size(), std::size_t{offset} + length);
    for (std::size_t at = offset; at < end; at += 64) Prefetch(data.data() + at);
  }

  // The effective terrain record of the stream's block, null when absent or
  // not drawn.
  const std::uint8_t* BlockRecord(ColumnStream& s, Scratch& scratch) const {
    if (s.left <= 0 && !s.mapEnded) Refill(s, scratch);
    const std::uint8_t* record = s.left > 0 ? s.record : nullptr;
    if (s.block >= s.mapList.next) {
      const RecordSource source =
          EffectiveRecordSource(s.block, s.mapList.Position(m_sources.mapDifferences, s.block));
      if (source.absent) {
        record = nullptr;
      } else if (source.fromDifference) {
        record = m_mapDifference.Record(source.record);
      }
    }
    return s.skipped ? nullptr : record;
  }

  // The winning statics of the stream's block.
  void GatherStatics(ColumnStream& s, BlockStatics& top) const {
    const std::uint8_t* entry = s.entriesLeft > 0 ? s.entry : nullptr;
    std::span<const std::uint8_t> runs = m_files.staticsFile;
    if (s.block >= s.staticsList.next) {
      const RecordSource source =
          EffectiveRecordSource(s.block, s.staticsList.Position(m_sources.staticsDifferences, s.block));
      if (source.fromDifference) {
        entry = source.absent ? nullptr : m_staticIndexDifference.Record(source.record);
        runs = m_files.staticsDifferenceFile;
      }
    }
    top.Gather(entry, runs);
  }

  // Colours the samples of the stream's block into the tile; an absent
  // block is black.
  template <int kSpb>
  void ColourBlock(ColumnStream& s, Scratch& scratch, const std::uint32_t* radar, std::uint32_t* tile,
                   std::size_t stride) const {
    const std::uint8_t* record = BlockRecord(s, scratch);
    if (record == nullptr) {
      for (int j = 0; j < kSpb; ++j) std::fill_n(tile + j * stride, kSpb, 0u);
      return;
    }
    ColourTerrain<kSpb>(BlockCells(record), radar, tile, stride);
    if constexpr (kSpb >= 4) {
      if (!m_statics) return;
      BlockStatics top;
      GatherStatics(s, top);
      if (top.cells != 0) ColourStatics<kSpb>(BlockCells(record), top, radar, tile, stride);
    }
  }

  // The same straight into the frame, the block's first pixel at `at`.
  template <int kSpb>
  void ColourBlockInto(ColumnStream& s, Scratch& scratch, const std::uint32_t* radar, std::uint8_t* at) const {
    const std::uint8_t* record = BlockRecord(s, scratch);
    if (record == nullptr) {
      for (int j = 0; j < kSpb; ++j) std::memset(at + j * m_rowBytes, 0, kSpb * 3);
      return;
    }
    ColourTerrainInto<kSpb>(BlockCells(record), radar, at, m_rowBytes);
    if (!m_statics) return;
    BlockStatics top;
    GatherStatics(s, top);
    if (top.cells != 0) ColourStaticsInto<kSpb>(BlockCells(record), top, radar, at, m_rowBytes);
  }

  // Pixel column 0 or row 0 at zoom level -4, where two blocks meet: of the
  // present blocks that land there, the one drawn last shows.
  void RedrawSharedPixels(std::int32_t fw, std::int32_t fh) {
    auto candidates = [](const Lanes& lanes, std::int32_t pixel) {
      std::array<std::int32_t, 2> blocks{};
      int n = 0;
      for (const Lane& lane : lanes.lanes) {
        if (lane.begin <= pixel && pixel < lane.end) blocks[n++] = lane.block;
      }
      if (pixel == 0 && lanes.shadowed && n == 1) blocks[n++] = *lanes.shadowed;
      return std::pair{blocks, n};
    };
    auto columnSkipped = [&](std::int32_t bx) {
      const std::int64_t n = std::int64_t{bx} * m_bh + m_yStart;
      return n < 0 || n >= m_blockCount;
    };
    auto redraw = [&](std::int32_t x, std::int32_t y) {
      const auto [bxs, nx] = candidates(m_columns, x);
      const auto [bys, ny] = candidates(m_rows, y);
      std::uint32_t pixel = 0;
      bool found = false;
      for (int a = 0; a < nx && !found; ++a) {
        if (columnSkipped(bxs[a])) continue;
        for (int b = 0; b < ny && !found; ++b) {
          const std::uint32_t block = BlockNumber(bxs[a], bys[b], m_bh);
          const RecordSource source =
              EffectiveRecordSource(block, FindDifferencePosition(m_sources.mapDifferences, block));
          std::size_t hint = 0;
          const std::uint8_t* record =
              source.absent ? nullptr
              : source.fromDifference ? m_mapDifference.Record(source.record)
                                      : m_map.Record(source.record, hint, m_straddling.data());
          if (record == nullptr) continue;
          // One sample per block, its first cell; no statics this far out.
          pixel = PixelOfColor(m_sources.radarColours[CellTileId(BlockCells(record))]);
          found = true;
        }
      }
      StorePixel(m_frame + static_cast<std::size_t>(y) * m_rowBytes + static_cast<std::size_t>(x) * 3,
                 pixel);
    };
    if (m_columns.shadowed) {
      for (std::int32_t y = 0; y < fh; ++y) redraw(0, y);
    }
    if (m_rows.shadowed) {
      for (std::int32_t x = 0; x < fw; ++x) redraw(x, 0);
    }
  }

  const ViewState& m_view;
  const ViewGeometry& m_g;
  const MapFileBytes& m_files;
  const CompositionSources& m_sources;
  const SegmentedRecordFile m_map;
  const std::uint64_t m_mapEnd;  // one past the last byte the map file holds
  const RecordFile m_mapDifference;
  const RecordFile m_staticIndex;
  const RecordFile m_staticIndexDifference;
  const std::int32_t m_bh;
  const std::int64_t m_blockCount;
  const bool m_statics;

  std::uint8_t* m_frame = nullptr;
  std::int32_t m_fw = 0;
  std::size_t m_rowBytes = 0;
  std::int32_t m_yStart = 0;
  Lanes m_columns;
  Lanes m_rows;
  bool m_direct = false;  // samples straight into the frame
  std::array<std::uint8_t, kMapBlockSize> m_straddling;  // a block across two segments
};

}  // namespace

BlockWindow ComputeBlockWindow(const ViewState& view, const ViewGeometry& g) {
  const std::int32_t bw = view.MapWidth() / kBlockEdge;
  const std::int32_t bh = view.MapHeight() / kBlockEdge;
  auto axis = [](std::int32_t blocks, std::int32_t origin, std::int32_t centre,
                 std::int32_t mapBlocks, std::int32_t& start, std::int32_t& end) {
    if (blocks != 0) {
      start = origin > kWindowMargin - 1 ? origin - kWindowMargin : 0;
      const std::int32_t e = centre / kBlockEdge + blocks / 2;
      end = e < mapBlocks - (kWindowMargin - 1) ? e + kWindowMargin : mapBlocks;
    } else {
      start = end = origin;  // the centre block
    }
    if (end == start) ++end;
  };
  BlockWindow w{};
  axis(g.blocksAcross, g.originBlockX, view.XCenter(), bw, w.xStart, w.xEnd);
  axis(g.blocksDown, g.originBlockY, view.YCenter(), bh, w.yStart, w.yEnd);
  return w;
}

bool StaticsDrawn(const ViewState& view, const ViewGeometry& g) {
  return view.DrawStatics() && g.zoomLevel >= -1;
}

void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const MapFileBytes& files, const CompositionSources& sources,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool) {
  Composer(view, geometry, files, sources).Compose(frame, pool);
}

void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const OpenedMapFileSet& files, const RadarColourTable& radarColours,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool) {
  const CompositionSources sources{files.mapDifferences(), files.staticsDifferences(), radarColours};
  ComposeMapImage(view, geometry, files.bytes(), sources, frame, pool);
}

}  // namespace orvane
