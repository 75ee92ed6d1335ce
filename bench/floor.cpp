/*
 * Does the memory work behind a composition without drawing anything: it loads the cache lines of
 * the map and statics data under the drawn blocks, then fills the frame with zeros. TouchView
 * walks the blocks column by column, picks each record from the base file or its difference file,
 * and passes its lines to one LineToucher per file. The entry points differ in how they get the
 * six files: opened for the call, or opened once and kept. FloorLines makes the same walk to count
 * the loads and writes no frame.
 */
#include "bench/floor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "bench/bench_client.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/platform/file_mapping.h"

namespace orvane::bench {
namespace {

constexpr std::uintptr_t kLine = 64;
// Counted in drawn blocks; TouchView multiplies it by the block step.
constexpr std::int64_t kAhead = 8;

// The drawn block columns (rows) whose pixels reach into the frame.
std::vector<std::int32_t> DrawnBlocks(std::int32_t start, std::int32_t end, std::int32_t step,
                                      std::int32_t origin, std::int32_t pixelsPerBlock,
                                      std::int32_t frameSize) {
  std::vector<std::int32_t> blocks;
  for (std::int32_t b = start; b < end; b += step) {
    // With origin 10, step 2, 8 pixels per block and a frame of 20, blocks 10, 12 and 14 start at
    // 0, 8 and 16 and are kept. Block 8 ends at pixel 0 and block 16 starts at 24, so both are
    // dropped.
    const std::int64_t first = std::int64_t{(b - origin) / step} * pixelsPerBlock;
    if (first + pixelsPerBlock > 0 && first < frameSize) blocks.push_back(b);
  }
  return blocks;
}

// For each alignment of a block record within its first line, the lines
// (counted from that first line) that hold a sampled cell.
struct BlockLines {
  std::array<std::array<std::uint8_t, 5>, kLine> lines{};
  std::array<std::uint8_t, kLine> count{};

  explicit BlockLines(std::int32_t spb) {
    for (std::uintptr_t a = 0; a < kLine; ++a) {
      bool needed[8] = {};
      for (std::int32_t j = 0; j < spb; ++j) {
        for (std::int32_t i = 0; i < spb; ++i) {
          // Spreads the samples evenly over the 8x8 cells: with spb 2, i and j pick columns and
          // rows 0 and 4, so cells 0, 4, 32 and 36.
          const int k = (i * 8) / spb + 8 * ((j * 8) / spb);
          const std::uintptr_t first = a + 4 + 3 * static_cast<std::uintptr_t>(k);
          needed[first / kLine] = needed[(first + 2) / kLine] = true;
        }
      }
      for (std::uint8_t l = 0; l < 8; ++l) {
        // Stored in ascending order, which keeps the toucher moving forward through the record.
        if (needed[l]) lines[a][count[a]++] = l;
      }
    }
  }
};

// Loads each line of a stream once as long as the stream moves forward,
// which the blocks of a column, their index entries and, mostly, their
// static records do.
struct LineToucher {
  std::uintptr_t last = 0;
  std::uint32_t sum = 0;
  std::uint64_t loads = 0;

  void Touch(const std::uint8_t* p) {
    const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(p) / kLine;
    // Only the latest line is remembered, so going back to an earlier one counts as a new load.
    if (line == last) return;
    last = line;
    // Adding the byte makes the load real; the sum later goes to KeepValue so that the compiler
    // cannot drop it.
    sum += *p;
    ++loads;
  }
  void TouchRange(const std::uint8_t* p, std::size_t length) {
    // Without this, length - 1 would wrap around.
    if (length == 0) return;
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    for (std::uintptr_t line = a / kLine; line <= (a + length - 1) / kLine; ++line) {
      if (line == last) continue;
      last = line;
      // The first read starts at the range itself, not at its line's start: for address 100 and
      // length 30 the reads are at 100 and 128.
      sum += *reinterpret_cast<const std::uint8_t*>(std::max(line * kLine, a));
      ++loads;
    }
  }
};

// Finds a block's entry by moving the cursor forward, so the list must be sorted by block number
// and the blocks asked for in ascending order. Returns -1 when the block has no difference; among
// duplicates the first entry wins.
std::int32_t Position(const DifferenceList& list, std::size_t& cursor, std::uint32_t block) {
  while (cursor < list.size() && list[cursor].blockNumber < block) ++cursor;
  return cursor < list.size() && list[cursor].blockNumber == block ? list[cursor].position : -1;
}

std::size_t LowerBound(const DifferenceList& list, std::uint32_t block) {
  return static_cast<std::size_t>(
      std::lower_bound(list.begin(), list.end(), block,
                       [](const DifferenceEntry& e, std::uint32_t b) { return e.blockNumber < b; }) -
      list.begin());
}

// A file of fixed-size records, its record count worked out once.
struct Records {
  // The division leaves an incomplete record at the end of the file out of the count.
  Records(std::span<const std::uint8_t> file, std::size_t size)
      : data(file.data()), size(size), count(file.size() / size) {}
  const std::uint8_t* Record(std::int64_t n) const {
    if (n < 0 || static_cast<std::uint64_t>(n) >= count) return nullptr;
    return data + static_cast<std::size_t>(n) * size;
  }
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t count;
};

struct Files {
  platform::SystemMappedFile map, staticIndex, statics, mapDifference, staticsDifference,
      staticIndexDifference;
  // In the order a composition opens them.
  bool Open(const FileTable& table, const MapFileSet& set) {
    // Separate variables rather than one && chain, so all three files are opened even if an
    // earlier one fails. The difference files below may fail without failing the call.
    const bool a = map.Open(table.Path(set.mapFile)).ok(), b = staticIndex.Open(table.Path(set.staticIndexFile)).ok(),
               c = statics.Open(table.Path(set.staticsFile)).ok();
    mapDifference.Open(table.Path(set.mapDifferenceFile));
    staticsDifference.Open(table.Path(set.staticsDifferenceFile));
    staticIndexDifference.Open(table.Path(set.staticIndexDifferenceFile));
    return a && b && c;
  }
};

// Each file has its own toucher, because the walk switches between files at every block and a
// shared `last` would lose its place.
struct Touchers {
  LineToucher map, mapDifference, index, indexDifference, statics, staticsDifference;
  std::uint32_t Sum() const {
    return map.sum + mapDifference.sum + index.sum + indexDifference.sum + statics.sum +
           staticsDifference.sum;
  }
  std::uint64_t Loads() const {
    return map.loads + mapDifference.loads + index.loads + indexDifference.loads + statics.loads +
           staticsDifference.loads;
  }
};

void TouchView(const ViewState& v, const ViewGeometry& g, const Files& files,
               const CompositionSources& sources, Touchers& t) {
  const BlockWindow w = ComputeBlockWindow(v, g);
  const std::int32_t spb = g.samplesPerBlock, ppb = spb * g.pixelSize;
  const std::vector<std::int32_t> cols =
      DrawnBlocks(w.xStart, w.xEnd, g.blockStep, g.originBlockX, ppb, g.frameWidth);
  const std::vector<std::int32_t> rows =
      DrawnBlocks(w.yStart, w.yEnd, g.blockStep, g.originBlockY, ppb, g.frameHeight);
  if (cols.empty() || rows.empty()) return;
  const BlockLines blockLines(spb);
  const std::int32_t bh = v.MapHeight() / 8;
  const std::int64_t blockCount = std::int64_t{v.MapWidth() / 8} * bh;
  const bool statics = StaticsDrawn(v, g);
  const Records map(files.map.bytes(), kMapBlockSize), mapDif(files.mapDifference.bytes(), kMapBlockSize),
      index(files.staticIndex.bytes(), kStaticIndexEntrySize),
      indexDif(files.staticIndexDifference.bytes(), kStaticIndexEntrySize);
  const std::span<const std::uint8_t> data = files.statics.bytes(),
                                      dataDif = files.staticsDifference.bytes();
  for (const std::int32_t bx : cols) {
    // Blocks are numbered down the columns: with bh 512, column 3 and row 10 give 3 * 512 + 10 =
    // 1546. A column starting outside the map is skipped whole.
    const std::int64_t first = std::int64_t{bx} * bh + w.yStart;
    if (first < 0 || first >= blockCount) continue;
    const std::uint32_t top = BlockNumber(bx, rows.front(), bh);
    // A binary search places both cursors at the column's first drawn block; from there Position
    // only steps forward.
    std::size_t mapCursor = LowerBound(sources.mapDifferences, top);
    std::size_t staticsCursor = LowerBound(sources.staticsDifferences, top);
    for (const std::int32_t by : rows) {
      const std::uint32_t b = BlockNumber(bx, by, bh);
      const std::int32_t p = Position(sources.mapDifferences, mapCursor, b);
      // A difference position indexes the difference file, while an unchanged block is found by
      // its own number. With no record there, the block's statics are skipped too.
      const std::uint8_t* record = p == -1 ? map.Record(b) : mapDif.Record(p);
      if (record == nullptr) continue;
      // The loads of a column's blocks are asked for a few blocks ahead.
      if (const std::uint8_t* ahead = map.Record(std::int64_t{b} + kAhead * g.blockStep)) {
        __builtin_prefetch(ahead + 4);
        // Byte 100 is cell 32 (4 + 3 * 32), the start of the second sampled row at spb 2. With spb
        // 1 only cell 0 is needed, and the prefetch above covers it.
        if (spb >= 2) __builtin_prefetch(ahead + 100);
      }
      LineToucher& lines = p == -1 ? t.map : t.mapDifference;
      const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(record) % kLine;
      const std::uint8_t* line0 = record - a;
      for (std::uint8_t l = 0; l < blockLines.count[a]; ++l) {
        lines.Touch(line0 + kLine * blockLines.lines[a][l]);
      }
      if (!statics) continue;
      const std::int32_t s = Position(sources.staticsDifferences, staticsCursor, b);
      const std::uint8_t* entry = s == -1 ? index.Record(b) : indexDif.Record(s);
      if (entry == nullptr) continue;
      (s == -1 ? t.index : t.indexDifference).TouchRange(entry, kStaticIndexEntrySize);
      std::uint32_t offset, length;
      // memcpy reads the fields without requiring the entry to be aligned.
      std::memcpy(&offset, entry, 4);
      std::memcpy(&length, entry + 4, 4);
      // Rounds down to whole records.
      length = length / kStaticRecordSize * kStaticRecordSize;
      const std::span<const std::uint8_t> run = s == -1 ? data : dataDif;
      // The offset is checked first so that the subtraction cannot wrap, and no sum is formed that
      // could overflow. With 100 bytes, offset 90 and length 20 fail because only 10 remain.
      if (offset == kNoStatics || offset > run.size() || length > run.size() - offset) continue;
      (s == -1 ? t.statics : t.staticsDifference).TouchRange(run.data() + offset, length);
    }
  }
}

CompositionSources SourcesOf(const ViewState& view, const ClientFiles& client) {
  const auto m = static_cast<std::size_t>(view.MapFile());
  return {client.differenceLists().map[m], client.differenceLists().statics[m], client.radarColours()};
}

}  // namespace

namespace {

// The floor's work once the files are at hand.
void TouchAndWrite(const ViewState& view, const ViewGeometry& geometry, const Files& files,
                   const ClientFiles& client, std::vector<std::uint8_t>& frame) {
  const CompositionSources sources = SourcesOf(view, client);
  Touchers t;
  TouchView(view, geometry, files, sources, t);
  KeepValue(t.Sum());
  // Three bytes per pixel; a negative dimension counts as zero.
  frame.resize(static_cast<std::size_t>(std::max(geometry.frameWidth, 0)) *
               static_cast<std::size_t>(std::max(geometry.frameHeight, 0)) * 3);
  // Needed even after resize, which writes nothing when the frame already has this size.
  std::memset(frame.data(), 0, frame.size());
  KeepValue(frame.data());
}

}  // namespace

bool ComposeFloor(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client,
                  std::vector<std::uint8_t>& frame) {
  Files files;
  if (!files.Open(client.fileTable(), kMapFileSets[static_cast<std::size_t>(view.MapFile())])) return false;
  TouchAndWrite(view, geometry, files, client, frame);
  return true;
}

bool ComposeFloorKept(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client,
                      std::vector<std::uint8_t>& frame) {
  static std::array<std::unique_ptr<Files>, kMapFileSets.size()> kept;
  const auto n = static_cast<std::size_t>(view.MapFile());
  // A negative map number becomes huge in the cast and is refused here as well.
  if (n >= kept.size()) return false;
  if (!kept[n]) {
    auto files = std::make_unique<Files>();
    if (!files->Open(client.fileTable(), kMapFileSets[n])) return false;
    // Stored only after a successful open, so a failed one is tried again on the next call.
    kept[n] = std::move(files);
  }
  TouchAndWrite(view, geometry, *kept[n], client, frame);
  return true;
}

// Returns 0 when a base file does not open, the same result as for a view with no drawn blocks.
std::uint64_t FloorLines(const ViewState& view, const ViewGeometry& geometry, const ClientFiles& client) {
  Files files;
  if (!files.Open(client.fileTable(), kMapFileSets[static_cast<std::size_t>(view.MapFile())])) return 0;
  const CompositionSources sources = SourcesOf(view, client);
  Touchers t;
  TouchView(view, geometry, files, sources, t);
  return t.Loads();
}

}  // namespace orvane::bench
