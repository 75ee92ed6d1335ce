#include "mapcontrol/view/composition.h"

#include <gtest/gtest.h>

#include <random>

#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/composition_reference.h"
#include "mapcontrol/view/composition_work_split.h"
#include "mapcontrol/view/worker_pool.h"
#include "testing/client_builder.h"
#include "testing/difference_list_file.h"

namespace orvane {
namespace {

using testing::ListedDifferences;
using testing::MapFileBuilder;
using testing::StaticsBuilder;

// Map 2 is 288 x 200 blocks. The files hold its first 16 block columns,
// which is all a 64 x 64 view around cell (40, 40) reaches.
constexpr int kMap = 2;
constexpr std::uint32_t kBlocksDown = 200;
constexpr std::uint32_t kBlocks = 16 * kBlocksDown;
// The blocks of the whole map, which its difference lists may name.
constexpr std::uint32_t kMapBlocks = 288 * kBlocksDown;

std::uint32_t Block(int bx, int by) { return static_cast<std::uint32_t>(bx) * kBlocksDown + by; }

// A colour for every radar entry, distinct enough to tell entries apart.
RadarColourTable HashedColours() {
  RadarColourTable table;
  for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = (i * 2654435761u >> 8) & 0xFFFFFF;
  return table;
}
const RadarColourTable kColours = HashedColours();

std::uint32_t Terrain(std::uint16_t tileId) { return kColours[tileId]; }
std::uint32_t Static(std::uint16_t itemId) { return kColours[StaticColourIndex(itemId)]; }

// A pool that shares every composition, however small, among four threads.
WorkerPool& SharingPool() {
  static WorkerPool* pool = [] {
    auto* p = new WorkerPool(4);
    p->SetMinimumWork(0);
    return p;
  }();
  return *pool;
}

struct Client {
  Client() : map(kBlocks, {1, 0}), statics(kBlocks) {}

  // Takes the files' bytes as set up so far, in the order map, static
  // index, statics, map difference, static index difference, statics
  // difference; a difference file not set up is missing.
  void Write() {
    contents[0] = map.bytes();
    contents[1] = statics.IndexBytes();
    contents[2] = statics.DataBytes();
    contents[3] = mapDifference ? mapDifference->bytes() : std::vector<std::uint8_t>{};
    contents[4] = staticsDifference ? staticsDifference->IndexBytes() : std::vector<std::uint8_t>{};
    contents[5] = staticsDifference ? staticsDifference->DataBytes() : std::vector<std::uint8_t>{};
    files = MapFileBytes{contents[0], contents[1], contents[2], contents[3], contents[4], contents[5]};
  }

  ViewState View(std::int16_t zoom = 0, bool drawStatics = false, std::int16_t x = 40,
                 std::int16_t y = 40) const {
    ViewState v;
    v.SetMapFile(kMap);
    v.SetCenter(x, y);
    v.SetZoomLevel(zoom);
    v.SetDrawStatics(drawStatics);
    return v;
  }

  // Composes with both implementations, checks they agree, returns the frame.
  std::vector<std::uint8_t> Compose(const ViewState& v, int width = 64, int height = 64) {
    const ViewGeometry g = v.ComputeViewGeometry(width, height);
    const CompositionSources sources{mapList, staticsList, kColours};
    std::vector<std::uint8_t> fast, plain, shared;
    ComposeMapImage(v, g, files, sources, fast);
    reference::ComposeMapImagePlain(v, g, files, sources, plain);
    EXPECT_EQ(fast, plain);
    ComposeMapImage(v, g, files, sources, shared, &SharingPool());
    EXPECT_EQ(shared, plain) << "with the pool";
    frameWidth = g.frameWidth;
    return fast;
  }

  std::uint32_t At(const std::vector<std::uint8_t>& frame, int x, int y) const {
    const std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * frameWidth + x) * 3];
    return p[2] | p[1] << 8 | static_cast<std::uint32_t>(p[0]) << 16;
  }

  MapFileBuilder map;
  StaticsBuilder statics;
  std::optional<MapFileBuilder> mapDifference;
  std::optional<StaticsBuilder> staticsDifference;
  DifferenceList mapList, staticsList;
  std::vector<std::uint8_t> contents[6];
  MapFileBytes files;
  int frameWidth = 0;
};

// At zoom level 0 the 64 x 64 view around (40, 40) has origin block (1, 1):
// frame pixel (px, py) shows cell (8 + px, 8 + py), which is cell
// (py % 8) * 8 + px % 8 of block (1 + px / 8, 1 + py / 8).
constexpr int kOriginCell = 8;

TEST(ComposeMapImageTest, FrameIsTheBoundsRoundedDownToEights) {
  Client c;
  c.Write();
  const ViewState v = c.View();
  const std::vector<std::uint8_t> frame = c.Compose(v, 645, 483);
  EXPECT_EQ(frame.size(), 640u * 480 * 3);
  EXPECT_TRUE(c.Compose(v, 7, 100).empty());
}

TEST(ComposeMapImageTest, EveryCellIsColouredFromItsTile) {
  Client c;
  c.map.SetCell(Block(1, 1), 0, {0x0123, 0}).SetCell(Block(2, 1), 7 * 8 + 3, {0x4567, 0});
  c.Write();
  const std::vector<std::uint8_t> frame = c.Compose(c.View());
  EXPECT_EQ(c.At(frame, 0, 0), Terrain(0x0123));
  EXPECT_EQ(c.At(frame, 8 + 3, 7), Terrain(0x4567));
  EXPECT_EQ(c.At(frame, 1, 0), Terrain(1));
  // Colour bytes are blue, green, red.
  EXPECT_EQ(frame[2], Terrain(0x0123) & 0xFF);
}

TEST(ComposeMapImageTest, LeftPartIsBlackNearTheMapsEdge) {
  Client c;
  c.Write();
  for (std::int16_t zoom : {0, 1, 2}) {
    SCOPED_TRACE(zoom);
    const ViewState v = c.View(zoom, false, 4, 40);  // centre block column 0
    const ViewGeometry g = v.ComputeViewGeometry(256, 64);
    ASSERT_LT(g.originBlockX, 0);
    const int firstColumn = (0 - g.originBlockX) * 8 * g.pixelSize;
    const std::vector<std::uint8_t> frame = c.Compose(v, 256, 64);
    for (int x = 0; x < firstColumn; ++x) EXPECT_EQ(c.At(frame, x, 10), 0u) << x;
    EXPECT_EQ(c.At(frame, firstColumn, 10), Terrain(1));
  }
}

TEST(ComposeMapImageTest, ZoomLevelsSampleTheirCells) {
  Client c;
  // Tile = 100 + cell index in block (1, 1), so each pixel tells its cell.
  for (int k = 0; k < 64; ++k) c.map.SetCell(Block(1, 1), k, {static_cast<std::uint16_t>(100 + k), 0});
  c.Write();
  struct Case { std::int16_t zoom; int px, py, cell; };
  // Pixels relative to block (1, 1)'s first pixel.
  const Case cases[] = {
      {0, 3, 5, 5 * 8 + 3}, {1, 7, 3, 1 * 8 + 3}, {3, 63, 8, 1 * 8 + 7},
      {-1, 1, 2, 4 * 8 + 2}, {-1, 3, 3, 6 * 8 + 6}, {-2, 1, 1, 4 * 8 + 4}, {-3, 0, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << t.zoom << " pixel " << t.px << "," << t.py);
    const ViewState v = c.View(t.zoom, false, 40, 40);
    const ViewGeometry g = v.ComputeViewGeometry(512, 512);
    const int bx = (1 - g.originBlockX) * g.samplesPerBlock * g.pixelSize;
    const int by = (1 - g.originBlockY) * g.samplesPerBlock * g.pixelSize;
    const std::vector<std::uint8_t> frame = c.Compose(v, 512, 512);
    EXPECT_EQ(c.At(frame, bx + t.px, by + t.py), Terrain(static_cast<std::uint16_t>(100 + t.cell)));
  }
}

TEST(ComposeMapImageTest, StaticsStandOnTerrainOfTheSameHeightOrLower) {
  Client c;
  const std::uint32_t b = Block(1, 1);
  c.map.SetCell(b, 0, {5, 10}).SetCell(b, 1, {5, 10}).SetCell(b, 2, {5, -3});
  c.statics.Add(b, {0x0100, 0, 0, 10, 0})   // same height: shown
      .Add(b, {0x0101, 1, 0, 9, 0})         // below: terrain shows
      .Add(b, {0x0102, 2, 0, -3, 0});       // signed comparison
  c.Write();
  const std::vector<std::uint8_t> on = c.Compose(c.View(0, true));
  EXPECT_EQ(c.At(on, 0, 0), Static(0x0100));
  EXPECT_EQ(c.At(on, 1, 0), Terrain(5));
  EXPECT_EQ(c.At(on, 2, 0), Static(0x0102));
  const std::vector<std::uint8_t> off = c.Compose(c.View(0, false));
  EXPECT_EQ(c.At(off, 0, 0), Terrain(5));
}

TEST(ComposeMapImageTest, HighestStaticOfACellWinsAndTheLaterOfEqualOnes) {
  Client c;
  const std::uint32_t b = Block(1, 1);
  c.statics.Add(b, {0x0200, 0, 0, 5, 0}).Add(b, {0x0201, 0, 0, 5, 0})   // 5 then 5: later
      .Add(b, {0x0202, 1, 0, 7, 0}).Add(b, {0x0203, 1, 0, 5, 0})        // 7 then 5: first
      .Add(b, {0x0204, 0, 8, 50, 0})                                     // index 64: ignored
      .Add(b, {0x0205, 9, 0, 50, 0})                                     // column 9: no cell
      .Add(b, {0xC000, 2, 0, 5, 0});                                     // wraps to entry 0
  c.Write();
  const std::vector<std::uint8_t> frame = c.Compose(c.View(0, true));
  EXPECT_EQ(c.At(frame, 0, 0), Static(0x0201));
  EXPECT_EQ(c.At(frame, 1, 0), Static(0x0202));
  EXPECT_EQ(c.At(frame, 2, 0), kColours[0]);
  for (int x = 3; x < 8; ++x) EXPECT_EQ(c.At(frame, x, 0), Terrain(1)) << x;
  for (int y = 1; y < 8; ++y) EXPECT_EQ(c.At(frame, 0, y), Terrain(1)) << y;
}

TEST(ComposeMapImageTest, IndexEntryOffsetAndLength) {
  Client c;
  c.statics.Add(Block(1, 1), {0x0300, 0, 0, 0, 0}).Add(Block(1, 1), {0x0301, 1, 0, 0, 0})
      .Add(Block(1, 1), {0x0302, 2, 0, 0, 0})
      .SetLength(Block(1, 1), 20);  // two records and six bytes
  c.statics.Add(Block(2, 1), {0x0303, 0, 0, 0, 0})
      .SetEntry(Block(2, 1), {0xFFFFFFFF, 7, 0});  // no statics, whatever the length
  c.Write();
  const std::vector<std::uint8_t> frame = c.Compose(c.View(0, true));
  EXPECT_EQ(c.At(frame, 0, 0), Static(0x0300));
  EXPECT_EQ(c.At(frame, 1, 0), Static(0x0301));
  EXPECT_EQ(c.At(frame, 2, 0), Terrain(1));
  EXPECT_EQ(c.At(frame, 8, 0), Terrain(1));
}

TEST(ComposeMapImageTest, StaticsAreNotDrawnBeyondZoomLevelMinusOne) {
  Client c;
  for (int bx = 0; bx < 16; ++bx)
    for (int by = 0; by < 40; ++by) c.statics.Add(Block(bx, by), {0x0400, 0, 0, 100, 0});
  c.Write();
  EXPECT_NE(c.Compose(c.View(-1, true)), c.Compose(c.View(-1, false)));
  for (std::int16_t zoom : {-2, -3, -4}) {
    SCOPED_TRACE(zoom);
    EXPECT_EQ(c.Compose(c.View(zoom, true)), c.Compose(c.View(zoom, false)));
  }
}

TEST(ComposeMapImageTest, PatchedBlocksAndPatchedStatics) {
  Client c;
  c.statics.Add(Block(1, 1), {0x0500, 0, 0, 0, 0}).Add(Block(2, 1), {0x0501, 0, 0, 0, 0});
  c.mapDifference.emplace(3, MapCell{1, 0});
  c.mapDifference->FillBlock(1, {0x0600, 0}).FillBlock(2, {0x0601, 0});
  c.staticsDifference.emplace(2);
  c.staticsDifference->Add(0, {0x0700, 3, 0, 0, 0})
      .SetEntry(1, {0xFFFFFFFF, 0, 0});  // takes away what the base index lists
  c.mapList = ListedDifferences({{Block(1, 2), 1},
                                 {Block(3, 1), 2},
                                 {Block(4, 1), 7}},  // beyond the difference file: absent
                                kMapBlocks);
  c.staticsList = ListedDifferences({{Block(1, 1), 0}, {Block(2, 1), 1}}, kMapBlocks);
  c.Write();
  const std::vector<std::uint8_t> frame = c.Compose(c.View(0, true));
  EXPECT_EQ(c.At(frame, 0, 8), Terrain(0x0600));
  EXPECT_EQ(c.At(frame, 16, 0), Terrain(0x0601));
  EXPECT_EQ(c.At(frame, 24, 0), 0u);   // not drawn: black
  EXPECT_EQ(c.At(frame, 0, 0), Terrain(1));  // the base entry's static is replaced
  EXPECT_EQ(c.At(frame, 3, 0), Static(0x0700));
  EXPECT_EQ(c.At(frame, 8, 0), Terrain(1));  // statics taken away
}

TEST(ComposeMapImageTest, LaterBlockAtZoomMinus4WinsTheSharedPixels) {
  // At -4 with the window starting an odd number of blocks from the origin
  // block, the blocks at offsets -1 and +1 both land on pixel column 0 (and
  // row 0): the later one shows, the earlier one only where it is absent.
  Client c;
  auto tile = [](int bx, int by) { return static_cast<std::uint16_t>(bx * 256 + by); };
  for (int bx = 0; bx < 16; ++bx)
    for (int by = 0; by < 200; ++by) c.map.SetCell(Block(bx, by), 0, {tile(bx, by), 0});
  // Both beyond the difference file (there is none): absent.
  c.mapList = ListedDifferences({{Block(2, 93), 1000}, {Block(2, 99), 1001}}, kMapBlocks);
  c.Write();
  const ViewState v = c.View(-4, false, 8 * 9, 800);
  const ViewGeometry g = v.ComputeViewGeometry(8, 8);  // 16 x 16 blocks
  ASSERT_EQ(g.originBlockX, 1);
  ASSERT_EQ(g.originBlockY, 92);
  // Columns 0, 2, 4 ... land on pixels 0, 0, 1 ...; rows 87, 89, 91, 93 ...
  // on -2, -1, 0, 0, 1 ...
  const std::vector<std::uint8_t> frame = c.Compose(v, 8, 8);
  EXPECT_EQ(c.At(frame, 1, 3), Terrain(tile(4, 99)));
  EXPECT_EQ(c.At(frame, 0, 1), Terrain(tile(2, 95)));
  EXPECT_EQ(c.At(frame, 1, 0), Terrain(tile(4, 93)));
  EXPECT_EQ(c.At(frame, 0, 0), Terrain(tile(2, 91)));  // (2, 93) absent
  EXPECT_EQ(c.At(frame, 0, 3), Terrain(tile(0, 99)));  // (2, 99) absent
}

// Random views of random small clients, fast against plain, pixel for pixel,
// on one thread and shared out by the pool.
TEST(ComposeMapImageTest, MatchesThePlainCompositionOnRandomViews) {
  WorkerPool& pool = SharingPool();
  std::mt19937 rng(20240607);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int client = 0; client < 4; ++client) {
    SCOPED_TRACE(::testing::Message() << "client " << client);
    // 40 block columns of map 2; further columns are absent.
    const std::uint32_t blocks = 40 * kBlocksDown;
    Client c;
    c.map = MapFileBuilder(blocks);
    c.statics = StaticsBuilder(blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      for (int k = 0; k < 64; ++k) {
        c.map.SetCell(b, k, {static_cast<std::uint16_t>(uniform(0, 0xFFFF)),
                             static_cast<std::int8_t>(uniform(-20, 20))});
      }
      for (int n = uniform(-6, 4); n > 0; --n) {
        c.statics.Add(b, {static_cast<std::uint16_t>(uniform(0, 0xFFFF)),
                          static_cast<std::uint8_t>(uniform(0, 8)), static_cast<std::uint8_t>(uniform(0, 8)),
                          static_cast<std::int8_t>(uniform(-20, 20)), 0});
      }
    }
    c.mapDifference.emplace(30);
    for (std::uint32_t p = 0; p < 30; ++p) c.mapDifference->FillBlock(p, {static_cast<std::uint16_t>(p), 0});
    c.staticsDifference.emplace(30);
    for (std::uint32_t p = 0; p < 30; p += 2) c.staticsDifference->Add(p, {0x0800, 1, 1, 127, 0});
    // Lists of 40 elements: the last ten name records the difference files
    // lack, and a block may be named more than once.
    std::vector<std::uint32_t> mapElements, staticsElements;
    for (int n = 0; n < 40; ++n) {
      mapElements.push_back(static_cast<std::uint32_t>(uniform(0, blocks)));
      staticsElements.push_back(static_cast<std::uint32_t>(uniform(0, blocks)));
    }
    c.mapList = testing::LoadedDifferences(mapElements, kMapBlocks);
    c.staticsList = testing::LoadedDifferences(staticsElements, kMapBlocks);
    c.Write();
    std::vector<FileSegment> segments;
    const std::vector<std::uint8_t>& whole = c.contents[0];
    for (std::size_t at = 0; at < whole.size();) {
      const std::size_t size = std::min<std::size_t>(whole.size() - at, uniform(1, 40 * kMapBlockSize));
      segments.push_back({at, std::span(whole).subspan(at, size)});
      at += size;
    }
    MapFileBytes split = c.files;
    split.mapFile = SegmentedBytes(segments);
    for (int round = 0; round < 120; ++round) {
      ViewState v;
      v.SetMapFile(static_cast<std::int16_t>(uniform(0, 3)));
      v.SetCenter(static_cast<std::int16_t>(uniform(0, 400)), static_cast<std::int16_t>(uniform(0, 1599)));
      v.SetZoomLevel(static_cast<std::int16_t>(uniform(-4, 8)));
      v.SetDrawStatics(uniform(0, 1) == 1);
      const int width = uniform(0, 300), height = uniform(0, 220);
      SCOPED_TRACE(::testing::Message() << "map " << v.MapFile() << " centre " << v.XCenter() << ","
                                      << v.YCenter() << " zoom " << v.ZoomLevel() << " statics "
                                      << v.DrawStatics() << " size " << width << "x" << height);
      const ViewGeometry g = v.ComputeViewGeometry(width, height);
      const CompositionSources sources{c.mapList, c.staticsList, kColours};
      std::vector<std::uint8_t> fast(uniform(0, 1000), 0xAB), plain, shared(uniform(0, 1000), 0xCD);
      ComposeMapImage(v, g, c.files, sources, fast);
      reference::ComposeMapImagePlain(v, g, c.files, sources, plain);
      ASSERT_EQ(fast, plain);
      ComposeMapImage(v, g, c.files, sources, shared, &pool);
      ASSERT_EQ(shared, plain) << "with the pool";
      // The map file in segments of random sizes, as a packed container
      // hands it over: blocks, and block columns, lie across segments.
      ComposeMapImage(v, g, split, sources, fast);
      ASSERT_EQ(fast, plain) << "in segments";
      ComposeMapImage(v, g, split, sources, shared, &pool);
      ASSERT_EQ(shared, plain) << "in segments, with the pool";
    }
  }
}

// Strips of any width compose the frame the plain composition does, also
// where the width does not divide the drawn columns (the last strip is
// narrower) and where one strip holds a column cut by the frame's edge.
TEST(ComposeMapImageTest, EveryStripWidthComposesTheSameFrame) {
  Client c;
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    for (int k = 0; k < 64; k += 3) c.map.SetCell(b, k, {static_cast<std::uint16_t>(b * 5 + k), 0});
    c.statics.Add(b, {static_cast<std::uint16_t>(0x0100 + b), static_cast<std::uint8_t>(b % 8), 2, 10, 0});
  }
  c.Write();
  const CompositionSources sources{c.mapList, c.staticsList, kColours};
  // Centred off the block grid, so the frame cuts the first and the last
  // column; and near the map's left and right edges, where the first and
  // the last strip write the black margins.
  for (std::int16_t x : {61, 3, 2300}) {
    for (std::int16_t zoom : {-4, -2, -1, 0, 1, 2}) {
      for (bool statics : {false, true}) {
        const ViewState v = c.View(zoom, statics, x, 57);
        const ViewGeometry g = v.ComputeViewGeometry(152, 104);
        std::vector<std::uint8_t> plain;
        reference::ComposeMapImagePlain(v, g, c.files, sources, plain);
        for (std::size_t columns : {1, 3, 7, 1000}) {
          SCOPED_TRACE(::testing::Message() << "x " << x << " zoom " << zoom << " statics " << statics
                                            << " strips of " << columns);
          // Every byte must be written: the frames start out full of another colour.
          std::vector<std::uint8_t> fast(plain.size(), 0xAB), shared(plain.size(), 0xCD);
          composition::ComposeMapImageInStrips(v, g, c.files, sources, fast, nullptr, columns);
          ASSERT_EQ(fast, plain);
          composition::ComposeMapImageInStrips(v, g, c.files, sources, shared, &SharingPool(), columns);
          ASSERT_EQ(shared, plain) << "with the pool";
        }
      }
    }
  }
}

// Every file cut at record boundaries and inside records: records the file
// lacks are absent, and nothing outside the file's bytes is read. The bytes
// are handed over in heap buffers of their exact size, so that the address
// sanitizer sees any read past their end.
TEST(ComposeMapImageTest, TruncatedFilesAreNeverReadPastTheirEnd) {
  Client c;
  for (int bx = 0; bx < 16; ++bx)
    for (int by = 0; by < 16; ++by) {
      c.statics.Add(Block(bx, by), {0x0900, 1, 2, 100, 0}).Add(Block(bx, by), {0x0901, 3, 3, 100, 0});
    }
  c.mapDifference.emplace(4, MapCell{9, 0});
  c.staticsDifference.emplace(4);
  for (std::uint32_t p = 0; p < 4; ++p) c.staticsDifference->Add(p, {0x0A00, 4, 4, 100, 0});
  std::vector<testing::Listed> mapListed, staticsListed;
  for (std::uint32_t p = 0; p < 4; ++p) {
    mapListed.push_back({Block(1 + p, 1 + p), p});
    staticsListed.push_back({Block(2 + p, 1), p});
  }
  c.mapList = ListedDifferences(mapListed, kMapBlocks);
  c.staticsList = ListedDifferences(staticsListed, kMapBlocks);
  // No list file gives a position below -1; both compositions take one set
  // in memory as absent.
  for (DifferenceEntry& e : c.mapList) {
    if (e.blockNumber == Block(3, 3)) e.position = -5;
  }
  c.Write();
  const std::vector<std::uint8_t>(&original)[6] = c.contents;
  const std::size_t recordSize[6] = {196, 12, 7, 196, 12, 7};
  const CompositionSources sources{c.mapList, c.staticsList, kColours};
  for (int file = 0; file < 6; ++file) {
    const std::size_t r = recordSize[file];
    const std::size_t full = original[file].size();
    for (std::size_t cut : {std::size_t{0}, r - 1, r, full / 3 / r * r, full / 3 / r * r + r / 2,
                            full - r, full - 1}) {
      if (cut > full) continue;
      SCOPED_TRACE(::testing::Message() << "file " << file << " cut to " << cut << " of " << full);
      std::vector<std::uint8_t> cutFiles[6];
      for (int f = 0; f < 6; ++f) cutFiles[f] = original[f];
      cutFiles[file].resize(cut);
      cutFiles[file].shrink_to_fit();
      const MapFileBytes bytes{cutFiles[0], cutFiles[1], cutFiles[2],
                               cutFiles[3], cutFiles[4], cutFiles[5]};
      for (std::int16_t zoom : {-4, -1, 0, 3}) {
        const ViewState v = c.View(zoom, true, 60, 60);
        const ViewGeometry g = v.ComputeViewGeometry(160, 120);
        std::vector<std::uint8_t> fast, plain, shared;
        ComposeMapImage(v, g, bytes, sources, fast);
        reference::ComposeMapImagePlain(v, g, bytes, sources, plain);
        ASSERT_EQ(fast, plain) << "zoom " << zoom;
        ComposeMapImage(v, g, bytes, sources, shared, &SharingPool());
        ASSERT_EQ(shared, plain) << "zoom " << zoom << " with the pool";
      }
    }
  }
}

// The map file in segments, as a packed container hands it over: cut at
// random places, inside blocks too, the image is the one of the whole file;
// with a gap, the blocks it touches are absent in both compositions alike.
TEST(ComposeMapImageTest, SegmentedMapFileComposesLikeTheWholeFile) {
  std::mt19937 rng(20261222);
  auto uniform = [&](std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
  };
  Client c;
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    for (int k = 0; k < 64; k += 5) c.map.SetCell(b, k, {static_cast<std::uint16_t>(b * 7 + k), 0});
  }
  c.statics.Add(Block(2, 3), {0x0B00, 1, 1, 100, 0});
  c.mapDifference.emplace(2, MapCell{0x0C00, 0});
  c.mapList = ListedDifferences({{Block(3, 3), 1}}, kMapBlocks);
  c.Write();
  const std::vector<std::uint8_t>& whole = c.contents[0];
  const CompositionSources sources{c.mapList, c.staticsList, kColours};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Segments of 1 byte up to a few blocks; in odd rounds one gap.
    const bool withGap = round % 2 == 1;
    const std::size_t gapAt = uniform(0, whole.size() / 2), gapSize = uniform(1, 3 * kMapBlockSize);
    std::vector<FileSegment> segments;
    for (std::size_t at = 0; at < whole.size();) {
      std::size_t size = std::min(whole.size() - at, round < 2 ? uniform(1, 8) : uniform(1, 5 * kMapBlockSize));
      if (withGap && at <= gapAt && gapAt < at + size) {
        size = gapAt - at;
        if (size > 0) segments.push_back({at, std::span(whole).subspan(at, size)});
        at = std::min(whole.size(), gapAt + gapSize);
        continue;
      }
      segments.push_back({at, std::span(whole).subspan(at, size)});
      at += size;
    }
    MapFileBytes split = c.files;
    split.mapFile = SegmentedBytes(segments);
    for (std::int16_t zoom : {-4, -2, 0, 1, 4}) {
      const ViewState v = c.View(zoom, true, 60, 60);
      const ViewGeometry g = v.ComputeViewGeometry(160, 120);
      std::vector<std::uint8_t> fast, plain, unsplit;
      ComposeMapImage(v, g, split, sources, fast);
      reference::ComposeMapImagePlain(v, g, split, sources, plain);
      ASSERT_EQ(fast, plain) << "zoom " << zoom;
      if (!withGap) {
        ComposeMapImage(v, g, c.files, sources, unsplit);
        ASSERT_EQ(fast, unsplit) << "zoom " << zoom;
      }
    }
  }
}

}  // namespace
}  // namespace orvane
