#include "mapcontrol/view/composition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <type_traits>

#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/view/band_rows.h"
#include "mapcontrol/view/column_stream.h"
#include "mapcontrol/view/composition_lanes.h"
#include "mapcontrol/view/composition_work_split.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/frame_size.h"
#include "mapcontrol/view/pixel_rows.h"
#include "mapcontrol/view/sample_colouring.h"
#include "mapcontrol/view/shared_pixel_settling.h"
#include "mapcontrol/view/worker_pool.h"

// The frame is built in pieces (composition_work_split.h): strips of block
// columns, each strip band by band (a band is one drawn block row). The
// strip's blocks of the band are coloured into a small tile of samples
// (sample_colouring.h), each read from its column's stream
// (column_stream.h); then each frame row of the band is written once across
// the strip (band_rows.h). Where the band's blocks are whole in the frame at
// one pixel per sample (zoom levels 0 and -1), or every cell at 2 x 2 pixels
// (zoom level 1), the samples go straight into the frame instead, a block
// at a time (pixel_rows.h colours the unscaled and doubled blocks of eight
// cells a row). Blocks whose pixels all fall outside the frame
// are never read. Every byte of the frame is written exactly once, black
// included, so it needs no clearing first. The few pixels where two drawn
// blocks meet (zoom level -4) are settled afterwards by the drawing order
// (shared_pixel_settling.h).

namespace orvane {
namespace {

using namespace composition;

constexpr std::int32_t kWindowMargin = 5;

// How many blocks ahead of the one being coloured the frame lines of a
// band's block are asked for, for writing, where whole blocks go straight
// into the frame at one pixel per cell (zoom level 0). Each block writes 24
// bytes to each of its eight frame rows: eight lines filled side by side a
// few bytes at a time, which the processor's own prefetching does not
// follow, and the stores waited for their lines. Eight blocks are three
// lines of each row ahead; one-core compositions at 1920 x 1080 measured
// 12-23% faster with it, four blocks ahead a little less, sixteen no more.
// (At zoom level 1, sixteen rows of 48 bytes a block, the same measured
// 16-20% faster where other work on the machine had pushed the frame's
// lines out of the caches, but 3-8% slower on a quiet core, where they
// stay cached: it is not done there.)
constexpr std::size_t kFrameAheadBlocks = 8;

template <int kRows>
[[gnu::always_inline]] inline void PrefetchFrameRows(const std::uint8_t* at, std::size_t rowBytes) {
  for (int j = 0; j < kRows; ++j) __builtin_prefetch(at + static_cast<std::size_t>(j) * rowBytes, 1);
}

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
      : m_view(view), m_g(g), m_files(view, files, sources, StaticsDrawn(view, g)) {}

  void Compose(std::vector<std::uint8_t>& frame, WorkerPool* pool, std::size_t stripColumns) {
    // A frame whose size does not fit in memory's address range cannot be
    // allocated, as far as the caller is concerned.
    const std::optional<std::size_t> bytes =
        FrameByteCount(std::max(m_g.frameWidth, 0), std::max(m_g.frameHeight, 0));
    if (!bytes) throw std::bad_alloc();
    frame.resize(*bytes);
    Compose(std::span<std::uint8_t>(frame), pool, stripColumns);
  }

  // `frame` holds exactly the frame's bytes.
  void Compose(std::span<std::uint8_t> frame, WorkerPool* pool, std::size_t stripColumns) {
    const std::int32_t fw = std::max(m_g.frameWidth, 0);
    const std::int32_t fh = std::max(m_g.frameHeight, 0);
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
    // Where every block column is whole in the frame, at one or two pixels
    // per sample, a band whose blocks are whole too goes straight into the
    // frame, without the tile. (At 4 x 4 pixels per sample, zoom level 2,
    // storing each cell row to four frame rows measured 10-20% slower than
    // packing the first row and copying it, and statics drawn pixel by
    // pixel slower still.)
    const std::int32_t spb = m_g.samplesPerBlock;
    m_directScale = WholeBlocks(m_columns, pixelsPerBlock) &&
                            ((m_g.pixelSize == 1 && spb >= 4) || (m_g.pixelSize == 2 && spb == 8))
                        ? m_g.pixelSize
                        : 0;

    const int threads = pool != nullptr ? ThreadsWorthIt(*pool, cols.size(), rows.size(), m_g, m_files.statics) : 1;
    if (stripColumns == 0) stripColumns = StripColumns(m_g.zoomLevel, threads > 1);
    const WorkSplit split = SplitWork(cols.size(), rows.size(), stripColumns, threads);
    if (threads > 1) {
      std::vector<Scratch> scratch(static_cast<std::size_t>(pool->Threads()));
      pool->Run(split.Pieces(), [&](int worker, std::size_t n) {
        ComposePiece(split.At(n), scratch[static_cast<std::size_t>(worker)]);
      });
    } else {
      Scratch scratch;
      for (std::size_t n = 0; n < split.Pieces(); ++n) ComposePiece(split.At(n), scratch);
    }
    SettleSharedPixels(m_files, m_columns, m_rows, m_yStart, m_frame, fw, fh, m_rowBytes);
  }

 private:
  void ComposePiece(const Piece& piece, Scratch& scratch) {
    switch (m_g.samplesPerBlock) {
      case 1: ComposePieceOf<1, 0>(piece, scratch); break;
      case 2: ComposePieceOf<2, 0>(piece, scratch); break;
      case 4:
        if (m_directScale == 1) {
          ComposePieceOf<4, 1>(piece, scratch);
        } else {
          ComposePieceOf<4, 0>(piece, scratch);
        }
        break;
      default:
        if (m_directScale == 1) {
          ComposePieceOf<8, 1>(piece, scratch);
        } else if (m_directScale == 2) {
          ComposePieceOf<8, 2>(piece, scratch);
        } else {
          ComposePieceOf<8, 0>(piece, scratch);
        }
        break;
    }
  }

  // kDirectScale: the pixels per sample (1 or 2) of the bands whose samples
  // go straight into the frame, when their blocks are whole; 0: every band
  // goes through the tile.
  template <int kSpb, int kDirectScale>
  void ComposePieceOf(const Piece& piece, Scratch& scratch) {
    const std::vector<Lane>& cols = m_columns.lanes;
    const std::vector<Lane>& rows = m_rows.lanes;
    const std::size_t n = piece.c1 - piece.c0;
    const std::size_t stride = n * kSpb;
    scratch.tile.resize(stride * kSpb);
    scratch.streams.resize(n);
    std::uint32_t* const tile = scratch.tile.data();
    ColumnStream* const streams = scratch.streams.data();
    for (std::size_t c = 0; c < n; ++c) {
      streams[c].Start(m_files, cols[piece.c0 + c].block, rows[piece.r0].block, m_yStart, m_g.blockStep);
      streams[c].PrefetchFirst<kSpb>(m_files, scratch.straddling.data());
    }
    const StripPixels strip(m_columns, piece.c0, piece.c1, m_fw, m_g.pixelSize);
    const std::uint32_t* radar = m_files.sources.radarColours.data();

    for (std::size_t r = piece.r0; r < piece.r1; ++r) {
      const Lane& band = rows[r];
      const bool direct = kDirectScale != 0 && band.firstPixel == band.begin &&
                          band.end - band.begin == kSpb * std::max(kDirectScale, 1);
      if (direct) {
        if constexpr (kDirectScale != 0) {
          using Target = std::conditional_t<kDirectScale == 1, FrameTarget, DoubledFrameTarget>;
          std::uint8_t* const line = m_frame + static_cast<std::size_t>(band.begin) * m_rowBytes;
          for (std::size_t c = 0; c < n; ++c) {
            ColumnStream& s = streams[c];
            s.PrefetchAhead<kSpb>(m_files);
            if constexpr (kSpb == 8 && kDirectScale == 1) {
              if (c + kFrameAheadBlocks < n) {
                const std::size_t ahead = static_cast<std::size_t>(cols[piece.c0 + c + kFrameAheadBlocks].begin);
                PrefetchFrameRows<kSpb>(line + ahead * 3, m_rowBytes);
              }
            }
            ColourBlock<kSpb>(s, scratch, radar,
                              Target{line + static_cast<std::size_t>(cols[piece.c0 + c].begin) * 3, m_rowBytes});
            s.Step();
          }
        }
      } else {
        for (std::size_t c = 0; c < n; ++c) {
          ColumnStream& s = streams[c];
          s.PrefetchAhead<kSpb>(m_files);
          ColourBlock<kSpb>(s, scratch, radar, TileTarget{tile + c * kSpb, stride});
          s.Step();
        }
      }
      WriteBandRows(m_rowWriter, band, kSpb, strip, tile, stride, direct, m_frame, m_rowBytes);
    }
  }

  // Colours the samples of the stream's block; an absent block is black.
  template <int kSpb, typename Target>
  void ColourBlock(ColumnStream& s, Scratch& scratch, const std::uint32_t* radar, const Target& target) const {
    const std::uint8_t* record = s.BlockRecord(m_files, scratch.straddling.data());
    if (record == nullptr) {
      target.template Black<kSpb>();
      return;
    }
    // A whole block, one or 2 x 2 pixels per cell: with the processor's row
    // writer, its statics' colours taken in as the block is written.
    if constexpr (kSpb == 8 && (std::is_same_v<Target, FrameTarget> || std::is_same_v<Target, DoubledFrameTarget>)) {
      if (m_files.statics) {
        const std::span<const std::uint8_t> run = s.StaticRecords(m_files);
        if (!run.empty()) {
          if constexpr (std::is_same_v<Target, DoubledFrameTarget>) {
            std::uint8_t cells[kCellsPerBlock * 3];
            PutWinningStaticsInCells(run, BlockCells(record), cells);
            m_rowWriter.colourBlockDoubled(cells, radar, target.at, target.rowBytes);
            return;
          }
          BlockIndexes indexes;
          m_rowWriter.tileIndexes(BlockCells(record), indexes);
          PutWinningStatics(run, BlockCells(record), indexes);
          m_rowWriter.colourIndexes(indexes, radar, target.at, target.rowBytes);
          return;
        }
      }
    }
    if constexpr (kSpb == 8 && std::is_same_v<Target, FrameTarget>) {
      m_rowWriter.colourBlock(BlockCells(record), radar, target.at, target.rowBytes);
    } else if constexpr (std::is_same_v<Target, DoubledFrameTarget>) {
      m_rowWriter.colourBlockDoubled(BlockCells(record), radar, target.at, target.rowBytes);
    } else if constexpr (kSpb == 8 && std::is_same_v<Target, TileTarget>) {
      m_rowWriter.colourSamples(BlockCells(record), radar, target.at, target.stride);
    } else {
      ColourTerrain<kSpb>(BlockCells(record), radar, target);
    }
    // Statics are drawn from four samples per block on only.
    if constexpr (kSpb == 8 && (std::is_same_v<Target, FrameTarget> || std::is_same_v<Target, DoubledFrameTarget>)) {
      return;  // no statics
    } else if constexpr (kSpb >= 4) {
      if (m_files.statics) LayStatics<kSpb>(s.StaticRecords(m_files), BlockCells(record), radar, target);
    }
  }

  const ViewState& m_view;
  const ViewGeometry& m_g;
  const CompositionFiles m_files;

  std::uint8_t* m_frame = nullptr;
  std::int32_t m_fw = 0;
  std::size_t m_rowBytes = 0;
  std::int32_t m_yStart = 0;
  Lanes m_columns;
  Lanes m_rows;
  std::int32_t m_directScale = 0;  // pixels per sample of bands straight into the frame; 0: none
  const RowWriterFunctions& m_rowWriter = ChosenRowWriter();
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
  Composer(view, geometry, files, sources).Compose(frame, pool, 0);
}

namespace composition {
void ComposeMapImageInStrips(const ViewState& view, const ViewGeometry& geometry, const MapFileBytes& files,
                             const CompositionSources& sources, std::vector<std::uint8_t>& frame,
                             WorkerPool* pool, std::size_t stripColumns) {
  Composer(view, geometry, files, sources).Compose(frame, pool, stripColumns);
}
}  // namespace composition

void ComposeMapImage(const ViewState& view, const ViewGeometry& geometry,
                     const OpenedMapFileSet& files, const RadarColourTable& radarColours,
                     std::vector<std::uint8_t>& frame, WorkerPool* pool) {
  const CompositionSources sources{files.mapDifferences(), files.staticsDifferences(), radarColours};
  ComposeMapImage(view, geometry, files.bytes(), sources, frame, pool);
}

void ComposeMapImageInto(const ViewState& view, const ViewGeometry& geometry, const OpenedMapFileSet& files,
                         const RadarColourTable& radarColours, std::span<std::uint8_t> frame, WorkerPool* pool) {
  const CompositionSources sources{files.mapDifferences(), files.staticsDifferences(), radarColours};
  Composer(view, geometry, files.bytes(), sources).Compose(frame, pool, 0);
}

}  // namespace orvane
