// The map image composed step by step as the drawing rules describe it: a
// zeroed frame, the whole block window with its margin, each block column
// copied into a buffer and patched block by block, a top-static table per
// block, and every pixel of every sample written through a bounds test.
// Records a file does not hold are absent, as in the shipped composition.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "mapcontrol/data/map_records.h"
#include "mapcontrol/view/composition_reference.h"

namespace orvane::reference {
namespace {

struct TopStatic {
  bool used = false;
  std::uint16_t itemId = 0;
  std::int8_t altitude = 0;
};

// The effective static objects of block `b`, gathered into the table.
void GatherStatics(const MapFileBytes& files, const DifferenceList& staticsList, std::uint32_t b,
                   std::array<TopStatic, 64>& table) {
  std::optional<StaticIndexEntry> entry =
      DecodeStaticIndexEntry(RecordBytes(files.staticIndexFile, kStaticIndexEntrySize, b));
  std::span<const std::uint8_t> statics = files.staticsFile;
  const std::int32_t p = FindDifferencePosition(staticsList, b);
  if (p != -1) {
    entry = p < 0 ? std::nullopt
                  : DecodeStaticIndexEntry(RecordBytes(files.staticIndexDifferenceFile,
                                                       kStaticIndexEntrySize,
                                                       static_cast<std::uint64_t>(p)));
    statics = files.staticsDifferenceFile;
  }
  if (!entry || entry->offset == 0xFFFFFFFFu) return;
  const std::uint64_t count = entry->length / 7;
  if (entry->offset + count * 7 > statics.size()) return;  // runs past its file: absent
  for (std::uint64_t r = 0; r < count; ++r) {
    const StaticRecord s = *DecodeStaticRecord(statics.subspan(entry->offset + r * 7, 7));
    if (s.cellX > 7 || s.cellY > 7) continue;
    const int k = s.cellX + 8 * s.cellY;
    if (!table[k].used || table[k].altitude <= s.altitude) table[k] = {true, s.itemId, s.altitude};
  }
}

// Copies bytes [begin, begin + size) of the segmented map file into `out`
// where segments hold them, and tells for each 196-byte block of that range
// whether all of its bytes were there.
void GatherColumn(const SegmentedBytes& file, std::uint64_t begin, std::size_t size,
                  std::vector<std::uint8_t>& out, std::vector<bool>& whole) {
  std::vector<std::size_t> held(whole.size(), 0);  // bytes found per block
  for (const FileSegment& s : file.segments()) {
    const std::uint64_t from = std::max(begin, s.offset);
    const std::uint64_t to = std::min(begin + size, s.offset + s.bytes.size());
    if (from >= to) continue;
    std::memcpy(out.data() + (from - begin), s.bytes.data() + (from - s.offset),
                static_cast<std::size_t>(to - from));
    for (std::size_t r = 0; r < whole.size(); ++r) {
      const std::uint64_t blockFrom = std::max(from, begin + r * 196);
      const std::uint64_t blockTo = std::min(to, begin + (r + 1) * 196);
      if (blockFrom < blockTo) held[r] += static_cast<std::size_t>(blockTo - blockFrom);
    }
  }
  for (std::size_t r = 0; r < whole.size(); ++r) whole[r] = held[r] == 196;
}

}  // namespace

void ComposeMapImagePlain(const ViewState& view, const ViewGeometry& g, const MapFileBytes& files,
                          const CompositionSources& sources, std::vector<std::uint8_t>& frame) {
  const bool staticsDrawn = view.DrawStatics() && g.zoomLevel >= -1;
  const std::int64_t fw = std::max(g.frameWidth, 0), fh = std::max(g.frameHeight, 0);
  frame.assign(static_cast<std::size_t>(fw * fh * 3), 0);

  const std::int32_t bw = view.MapWidth() / 8, bh = view.MapHeight() / 8;
  const std::int32_t x0 = g.originBlockX, y0 = g.originBlockY;
  std::int32_t xStart, xEnd, yStart, yEnd;
  if (g.blocksAcross != 0) {
    xStart = x0 > 4 ? x0 - 5 : 0;
    const std::int32_t xe = view.XCenter() / 8 + g.blocksAcross / 2;
    xEnd = xe < bw - 4 ? xe + 5 : bw;
  } else {
    xStart = xEnd = x0;
  }
  if (g.blocksDown != 0) {
    yStart = y0 > 4 ? y0 - 5 : 0;
    const std::int32_t ye = view.YCenter() / 8 + g.blocksDown / 2;
    yEnd = ye < bh - 4 ? ye + 5 : bh;
  } else {
    yStart = yEnd = y0;
  }
  if (xEnd == xStart) ++xEnd;
  if (yEnd == yStart) ++yEnd;

  const std::size_t rows = static_cast<std::size_t>(yEnd - yStart);
  std::vector<std::uint8_t> buffer(rows * 196);
  std::vector<bool> present(rows);

  for (std::int32_t bx = xStart; bx < xEnd; bx += g.blockStep) {
    std::fill(buffer.begin(), buffer.end(), 0);
    std::fill(present.begin(), present.end(), false);
    const std::int64_t n = std::int64_t{bx} * bh + yStart;
    if (n < 0 || n >= std::int64_t{bw} * bh) continue;
    // The column in one piece, block by block as far as the file holds
    // whole blocks.
    GatherColumn(files.mapFile, static_cast<std::uint64_t>(n) * 196, rows * 196, buffer, present);
    for (std::int32_t by = yStart; by < yEnd; ++by) {
      const std::size_t r = static_cast<std::size_t>(by - yStart);
      const std::int32_t p =
          FindDifferencePosition(sources.mapDifferences, static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(r));
      if (p == -1) continue;
      const std::span<const std::uint8_t> record =
          p < 0 ? std::span<const std::uint8_t>{}
                : RecordBytes(files.mapDifferenceFile, 196, static_cast<std::uint64_t>(p));
      present[r] = !record.empty();
      if (!record.empty()) std::memcpy(&buffer[r * 196], record.data(), 196);
    }
    for (std::int32_t by = yStart; by < yEnd; by += g.blockStep) {
      const std::size_t r = static_cast<std::size_t>(by - yStart);
      if (!present[r]) continue;
      std::array<TopStatic, 64> table{};
      if (staticsDrawn) {
        GatherStatics(files, sources.staticsDifferences,
                      static_cast<std::uint32_t>(std::int64_t{bx} * bh + by), table);
      }
      const std::uint8_t* block = &buffer[r * 196];
      const std::int32_t spb = g.samplesPerBlock;
      for (std::int32_t i = 0; i < spb; ++i) {
        for (std::int32_t j = 0; j < spb; ++j) {
          const int k = (i * 8) / spb + 8 * ((j * 8) / spb);
          const std::uint16_t tileId = static_cast<std::uint16_t>(block[4 + 3 * k] | block[5 + 3 * k] << 8);
          const auto altitude = static_cast<std::int8_t>(block[6 + 3 * k]);
          std::uint32_t c = sources.radarColours[tileId];
          if (staticsDrawn && table[k].used && table[k].altitude >= altitude) {
            c = sources.radarColours[static_cast<std::uint16_t>(table[k].itemId + 0x4000)];
          }
          for (std::int64_t a = 0; a < g.pixelSize; ++a) {
            for (std::int64_t b = 0; b < g.pixelSize; ++b) {
              const std::int64_t px = ((std::int64_t{(bx - x0) / g.blockStep}) * spb + i) * g.pixelSize + a;
              const std::int64_t py = ((std::int64_t{(by - y0) / g.blockStep}) * spb + j) * g.pixelSize + b;
              if (px < 0 || px >= fw || py < 0 || py >= fh) continue;
              std::uint8_t* pixel = &frame[static_cast<std::size_t>((py * fw + px) * 3)];
              pixel[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
              pixel[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
              pixel[2] = static_cast<std::uint8_t>(c & 0xFF);
            }
          }
        }
      }
    }
  }
}

}  // namespace orvane::reference
