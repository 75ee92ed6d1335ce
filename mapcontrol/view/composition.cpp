#include "mapcontrol/view/composition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/frame_size.h"

// The frame is built in vertical strips of block columns, each strip band
// by band: the strip's blocks of one drawn block row are coloured into a
// small tile of samples, then each frame row of the band is written once
// across the strip and copied to the rows that repeat it. Blocks whose
// pixels all fall outside the frame are never read. Every byte of the frame
// is written exactly once, black included, so it needs no clearing first.
// The few pixels where two drawn blocks meet (zoom level -4) are settled
// afterwards by the drawing order.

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

// The record of a block given its difference position, by the record
// rule; null when absent. The base file of the terrain is segmented.
const std::uint8_t* BlockRecordOf(const SegmentedRecordFile& baseFile, const RecordFile& differenceFile,
                                  std::uint32_t block, std::int32_t position, std::size_t& hint,
                                  std::uint8_t* scratch) {
  const RecordSource source = EffectiveRecordSource(block, position);
  if (source.absent) return nullptr;
  if (source.fromDifference) return differenceFile.Record(source.record);
  return baseFile.Record(source.record, hint, scratch);
}

const std::uint8_t* EntryOf(const RecordFile& baseFile, const RecordFile& differenceFile,
                            std::uint32_t block, std::int32_t position) {
  const RecordSource source = EffectiveRecordSource(block, position);
  if (source.absent) return nullptr;
  return (source.fromDifference ? differenceFile : baseFile).Record(source.record);
}

// The highest static object of each cell of one block. A cell without one
// holds an altitude below every real one, so that neither the gathering nor
// the colouring needs to ask whether a cell has a winner.
struct TopStatics {
  static constexpr std::int16_t kNone = INT16_MIN;

  bool any = false;
  std::array<std::int16_t, 64> altitude;
  std::array<std::uint16_t, 64> colourIndex;  // radar entry of the winner's item

  // `entry`: the block's 12-byte index entry, or null when absent.
  void Gather(const std::uint8_t* entry, std::span<const std::uint8_t> staticsFile) {
    any = false;
    const std::span<const std::uint8_t> run = StaticRun(entry, staticsFile);
    if (run.empty()) return;
    altitude.fill(kNone);
    const std::uint8_t* p = run.data();
    const std::uint8_t* const stop = p + run.size();
    for (; p < stop; p += kStaticRecordSize) {
      const int k = StaticCellIndex(p);
      if (k < 0) continue;  // stands on no cell
      const std::int16_t alt = StaticAltitude(p);
      // Of equal altitudes the later record wins.
      if (altitude[k] <= alt) {
        altitude[k] = alt;
        colourIndex[k] = StaticColourIndex(StaticItemId(p));
        any = true;
      }
    }
  }
};

class Composer {
 public:
  Composer(const ViewState& view, const ViewGeometry& g, const MapFileBytes& files,
           const CompositionSources& sources)
      : m_view(view), m_g(g), m_files(files), m_sources(sources),
        m_map(files.mapFile, kMapBlockSize),
        m_mapDifference(files.mapDifferenceFile, kMapBlockSize),
        m_staticIndex(files.staticIndexFile, kStaticIndexEntrySize),
        m_staticIndexDifference(files.staticIndexDifferenceFile, kStaticIndexEntrySize),
        m_bh(view.MapHeight() / kBlockEdge),
        m_blockCount(std::int64_t{view.MapWidth() / kBlockEdge} * m_bh),
        m_statics(StaticsDrawn(view, g)) {}

  void Compose(std::vector<std::uint8_t>& frame) {
    const std::int32_t fw = std::max(m_g.frameWidth, 0);
    const std::int32_t fh = std::max(m_g.frameHeight, 0);
    // A frame whose size does not fit in memory's address range cannot be
    // allocated, as far as the caller is concerned.
    const std::optional<std::size_t> bytes = FrameByteCount(fw, fh);
    if (!bytes) throw std::bad_alloc();
    frame.resize(*bytes);
    if (frame.empty()) return;
    m_frame = frame.data();
    m_rowBytes = static_cast<std::size_t>(fw) * 3;

    const BlockWindow w = ComputeBlockWindow(m_view, m_g);
    const std::int32_t spb = m_g.samplesPerBlock, step = m_g.blockStep;
    const std::int32_t pixelsPerBlock = spb * m_g.pixelSize;
    m_yStart = w.yStart;
    m_columns = VisibleLanes(w.xStart, w.xEnd, step, m_g.originBlockX, pixelsPerBlock, fw);
    m_rows = VisibleLanes(w.yStart, w.yEnd, step, m_g.originBlockY, pixelsPerBlock, fh);
    const std::vector<Lane>& cols = m_columns.lanes;
    const std::vector<Lane>& rows = m_rows.lanes;

    // Rows no block reaches are black.
    const std::int32_t rowsBegin = rows.empty() ? fh : rows.front().begin;
    const std::int32_t rowsEnd = rows.empty() ? fh : rows.back().end;
    std::memset(m_frame, 0, static_cast<std::size_t>(rowsBegin) * m_rowBytes);
    std::memset(m_frame + static_cast<std::size_t>(rowsEnd) * m_rowBytes, 0,
                static_cast<std::size_t>(fh - rowsEnd) * m_rowBytes);
    if (rows.empty()) return;

    // Samples of one band: row j of the tile holds sample row j of every
    // visible block, then one black entry for the pixels no block covers.
    const std::size_t tileStride = cols.size() * spb + 1;
    m_tile.assign(tileStride * spb, 0);
    // Which tile entry each frame column shows.
    m_columnSample.assign(fw, static_cast<std::uint32_t>(cols.size() * spb));
    for (std::size_t c = 0; c < cols.size(); ++c) {
      for (std::int32_t x = cols[c].begin; x < cols[c].end; ++x) {
        const std::int64_t i = (x - cols[c].firstPixel) / m_g.pixelSize;
        m_columnSample[x] = static_cast<std::uint32_t>(c * spb + i);
      }
    }
    // Per column, where its blocks stand in the two difference lists.
    m_mapCursor.resize(cols.size());
    m_staticsCursor.resize(cols.size());
    m_mapSegment.assign(cols.size(), 0);
    for (std::size_t c = 0; c < cols.size(); ++c) {
      const std::uint32_t first = BlockNumber(cols[c].block, rows.front().block, m_bh);
      m_mapCursor[c] = DifferenceCursor(m_sources.mapDifferences, first);
      m_staticsCursor[c] = DifferenceCursor(m_sources.staticsDifferences, first);
    }

    // Strips of a few block columns, each band by band: the blocks of a
    // strip's columns are read as a few sequential streams, and the frame
    // is written in row pieces of the strip's width.
    const std::size_t stripColumns = StripColumns();
    for (std::size_t c0 = 0; c0 < cols.size(); c0 += stripColumns) {
      const std::size_t c1 = std::min(cols.size(), c0 + stripColumns);
      // The first and last strips take the black margins beside the map.
      const std::int32_t xa = c0 == 0 ? 0 : cols[c0].begin;
      const std::int32_t xb = c1 == cols.size() ? fw : cols[c1 - 1].end;
      const std::size_t segment = static_cast<std::size_t>(xb - xa) * 3;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const Lane& row = rows[r];
        if (r + kPrefetchBands < rows.size()) Prefetch(rows[r + kPrefetchBands].block, c0, c1);
        if (m_statics && r + 1 < rows.size()) PrefetchStatics(rows[r + 1].block, c0, c1);
        for (std::size_t c = c0; c < c1; ++c) ColourBlock(c, row.block, tileStride);
        for (std::int32_t j = 0; j < spb; ++j) {
          const std::int64_t top = row.firstPixel + std::int64_t{j} * m_g.pixelSize;
          const auto y0 = static_cast<std::int32_t>(std::max<std::int64_t>(top, row.begin));
          const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(top + m_g.pixelSize, row.end));
          if (y0 >= y1) continue;
          std::uint8_t* piece = m_frame + static_cast<std::size_t>(y0) * m_rowBytes + static_cast<std::size_t>(xa) * 3;
          WritePiece(piece, &m_tile[static_cast<std::size_t>(j) * tileStride], xa, xb);
          for (std::int32_t y = y0 + 1; y < y1; ++y) {
            std::memcpy(piece + static_cast<std::size_t>(y - y0) * m_rowBytes, piece, segment);
          }
        }
      }
    }
    if (m_columns.shadowed || m_rows.shadowed) RedrawSharedPixels(fw, fh);
  }

 private:
  static constexpr std::size_t kPrefetchBands = 2;

  // Asks for the base records of block row `by` of every visible column.
  void Prefetch(std::int32_t by, std::size_t c0, std::size_t c1) const {
    for (std::size_t c = c0; c < c1; ++c) {
      const Lane& col = m_columns.lanes[c];
      const std::uint32_t block = BlockNumber(col.block, by, m_bh);
      if (const std::uint8_t* p = m_map.Peek(block, m_mapSegment[c])) {
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 128);
        __builtin_prefetch(p + kMapBlockSize - 1);
      }
      if (!m_statics) continue;
      if (const std::uint8_t* entry = m_staticIndex.Record(block)) __builtin_prefetch(entry);
    }
  }

  // Asks for the static records of block row `by`, whose index entries were
  // asked for a band earlier.
  void PrefetchStatics(std::int32_t by, std::size_t c0, std::size_t c1) const {
    const std::span<const std::uint8_t> data = m_files.staticsFile;
    for (std::size_t c = c0; c < c1; ++c) {
      const Lane& col = m_columns.lanes[c];
      const std::uint8_t* entry = m_staticIndex.Record(BlockNumber(col.block, by, m_bh));
      if (entry == nullptr) continue;
      const std::uint32_t offset = EntryOffset(entry);
      const std::uint32_t length = EntryLength(entry);
      if (offset == kNoStatics || offset >= data.size()) continue;
      const std::size_t end = std::min<std::size_t>(data.size(), std::size_t{offset} + length);
      for (std::size_t at = offset; at < end; at += 64) __builtin_prefetch(data.data() + at);
    }
  }

  bool ColumnSkipped(std::int32_t bx) const {
    // The window's first block of the column must lie in the map.
    const std::int64_t n = std::int64_t{bx} * m_bh + m_yStart;
    return n < 0 || n >= m_blockCount;
  }

  // Colours the samples of block (cols[c], by) into the tile; an absent
  // block is black.
  void ColourBlock(std::size_t c, std::int32_t by, std::size_t tileStride) {
    const std::int32_t spb = m_g.samplesPerBlock;
    const std::int32_t bx = m_columns.lanes[c].block;
    const std::uint32_t block = BlockNumber(bx, by, m_bh);
    const std::int32_t mapPosition = m_mapCursor[c].Advance(m_sources.mapDifferences, block);
    const std::uint8_t* record =
        ColumnSkipped(bx) ? nullptr
                          : BlockRecordOf(m_map, m_mapDifference, block, mapPosition, m_mapSegment[c],
                                          m_scratch.data());
    std::uint32_t* tile = &m_tile[c * spb];
    if (record == nullptr) {
      for (std::int32_t j = 0; j < spb; ++j) std::fill_n(tile + j * tileStride, spb, 0u);
      return;
    }
    TopStatics top;
    if (m_statics) {
      const std::int32_t p =
          m_staticsCursor[c].Advance(m_sources.staticsDifferences, block);
      top.Gather(EntryOf(m_staticIndex, m_staticIndexDifference, block, p),
                 EffectiveRecordSource(block, p).fromDifference ? m_files.staticsDifferenceFile
                                                                : m_files.staticsFile);
    }
    if (!top.any) {
      ColourTerrain(BlockCells(record), m_sources.radarColours, spb, tile, tileStride);
    } else {
      ColourTerrainAndStatics(BlockCells(record), m_sources.radarColours, top, spb, tile, tileStride);
    }
  }

  // The samples of one block's cells (`cells` at byte 4 of its record),
  // sample row j to tile + j * stride.
  static void ColourTerrain(const std::uint8_t* cells, const RadarColourTable& radar,
                            std::int32_t spb, std::uint32_t* tile, std::size_t stride) {
    const int cellStep = kBlockEdge / spb;  // cells between samples
    for (std::int32_t j = 0; j < spb; ++j, tile += stride) {
      const std::uint8_t* cell = cells + 3 * (j * cellStep * kBlockEdge);
      for (std::int32_t i = 0; i < spb; ++i, cell += 3 * cellStep) {
        tile[i] = PixelOfColor(radar[CellTileId(cell)]);
      }
    }
  }

  static void ColourTerrainAndStatics(const std::uint8_t* cells, const RadarColourTable& radar,
                                      const TopStatics& top, std::int32_t spb,
                                      std::uint32_t* tile, std::size_t stride) {
    const int cellStep = kBlockEdge / spb;
    for (std::int32_t j = 0; j < spb; ++j, tile += stride) {
      const int rowCell = j * cellStep * kBlockEdge;
      for (std::int32_t i = 0; i < spb; ++i) {
        const int k = rowCell + i * cellStep;
        const std::uint8_t* cell = cells + 3 * k;
        // A static at the terrain's height or above covers it. Chosen by a
        // mask rather than a branch: covered cells follow no pattern.
        const std::uint32_t covered = top.altitude[k] >= CellAltitude(cell);
        const std::uint32_t mask = 0u - covered;
        const std::uint32_t terrain = CellTileId(cell);
        const std::uint32_t entry = (top.colourIndex[k] & mask) | (terrain & ~mask);
        tile[i] = PixelOfColor(radar[entry]);
      }
    }
  }

  // Columns per strip. Out to zoom level 0 a view spans hundreds of block
  // columns, which read band by band would be as many scattered streams;
  // strips of eight keep them few (and clear of the cache sets the column
  // stride of the files keeps hitting). Closer in, blocks are 16 pixels
  // wide or more, the columns are few, and whole frame rows are written at
  // once.
  std::size_t StripColumns() const {
    return m_g.zoomLevel <= 0 ? kFarStripColumns : m_columns.lanes.size();
  }
  static constexpr std::size_t kFarStripColumns = 8;

  // Frame pixels xa <= x < xb of one row (from `piece`, the row's pixel xa)
  // from a tile row: four pixels, twelve bytes, at a time, stored straight
  // from registers.
  void WritePiece(std::uint8_t* piece, const std::uint32_t* tileRow, std::int32_t xa,
                  std::int32_t xb) const {
    const std::uint32_t* sample = m_columnSample.data();
    std::int32_t x = xa;
    for (; x < xb && (x & 3) != 0; ++x, piece += 3) StorePixel(piece, tileRow[sample[x]]);
    for (; x + 4 <= xb; x += 4, piece += 12) {
      const std::uint64_t v0 = tileRow[sample[x]], v1 = tileRow[sample[x + 1]];
      const std::uint32_t v2 = tileRow[sample[x + 2]], v3 = tileRow[sample[x + 3]];
      const std::uint64_t low = v0 | v1 << 24 | std::uint64_t{v2} << 48;
      const std::uint32_t high = v2 >> 16 | v3 << 8;
      std::memcpy(piece, &low, 8);
      std::memcpy(piece + 8, &high, 4);
    }
    for (; x < xb; ++x, piece += 3) StorePixel(piece, tileRow[sample[x]]);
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
    auto redraw = [&](std::int32_t x, std::int32_t y) {
      const auto [bxs, nx] = candidates(m_columns, x);
      const auto [bys, ny] = candidates(m_rows, y);
      std::uint32_t pixel = 0;
      bool found = false;
      for (int a = 0; a < nx && !found; ++a) {
        if (ColumnSkipped(bxs[a])) continue;
        for (int b = 0; b < ny && !found; ++b) {
          const std::uint32_t block = BlockNumber(bxs[a], bys[b], m_bh);
          std::size_t hint = 0;
          const std::uint8_t* record =
              BlockRecordOf(m_map, m_mapDifference, block,
                            FindDifferencePosition(m_sources.mapDifferences, block), hint, m_scratch.data());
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
  const RecordFile m_mapDifference;
  const RecordFile m_staticIndex;
  const RecordFile m_staticIndexDifference;
  const std::int32_t m_bh;
  const std::int64_t m_blockCount;
  const bool m_statics;

  std::uint8_t* m_frame = nullptr;
  std::size_t m_rowBytes = 0;
  std::int32_t m_yStart = 0;
  Lanes m_columns;
  Lanes m_rows;
  std::vector<std::uint32_t> m_tile;
  std::vector<std::uint32_t> m_columnSample;
  std::vector<DifferenceCursor> m_mapCursor;
  std::vector<DifferenceCursor> m_staticsCursor;
  // Per column, the map file segment of its last block.
  std::vector<std::size_t> m_mapSegment;
  // A block record that lies across two segments of the map file.
  std::array<std::uint8_t, kMapBlockSize> m_scratch;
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
                     std::vector<std::uint8_t>& frame) {
  Composer(view, geometry, files, sources).Compose(frame);
}

void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const OpenedMapFileSet& files, const RadarColourTable& radarColours,
                     std::vector<std::uint8_t>& frame) {
  const CompositionSources sources{files.mapDifferences(), files.staticsDifferences(), radarColours};
  ComposeMapImage(view, geometry, files.bytes(), sources, frame);
}

}  // namespace orvane
