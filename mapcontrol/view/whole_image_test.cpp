#include "mapcontrol/view/whole_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "mapcontrol/data/radar_colours.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::MapFileBuilder;
using testing::StaticsBuilder;

// Map 2 is 2304 x 1600 cells, 288 x 200 blocks; every cell a random
// terrain tile, about one block in three with statics, some of which lie
// below the terrain.
constexpr int kMap = 2;
constexpr std::uint32_t kBlocksAcross = 288, kBlocksDown = 200, kBlocks = kBlocksAcross * kBlocksDown;
constexpr int kTile = 256;

RadarColourTable HashedColours() {
  RadarColourTable table;
  for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = (i * 2654435761u >> 8) & 0xFFFFFF;
  return table;
}

struct Map2 {
  Map2() : map(kBlocks), statics(kBlocks) {
    std::mt19937 random(24);
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      for (int k = 0; k < 64; ++k) {
        map.SetCell(b, k, {static_cast<std::uint16_t>(random() % 0x4000), static_cast<std::int8_t>(random() % 40)});
      }
      if (random() % 3 == 0) {
        StaticRecord r;
        r.itemId = static_cast<std::uint16_t>(random() % 0x4000);
        r.cellX = static_cast<std::uint8_t>(random() % 8);
        r.cellY = static_cast<std::uint8_t>(random() % 8);
        r.altitude = static_cast<std::int8_t>(random() % 60 - 10);
        statics.Add(b, r);
      }
    }
    contents[0] = map.bytes();
    contents[1] = statics.IndexBytes();
    contents[2] = statics.DataBytes();
    files = MapFileBytes{contents[0], contents[1], contents[2], {}, {}, {}};
  }
  MapFileBuilder map;
  StaticsBuilder statics;
  std::vector<std::uint8_t> contents[3];
  MapFileBytes files;
  DifferenceList noDifferences;
  RadarColourTable colours = HashedColours();
  CompositionSources sources{noDifferences, noDifferences, colours};
};

const Map2& TheMap() {
  static const Map2* map = new Map2;
  return *map;
}

// Pixel (x, y) of a frame `width` pixels wide.
const std::uint8_t* Pixel(const std::vector<std::uint8_t>& frame, std::int32_t width, std::int32_t x, std::int32_t y) {
  return frame.data() + (std::size_t(y) * width + x) * 3;
}

TEST(WholeImageTest, SizesByZoomLevel) {
  struct Case {
    int map, zoom, width, height;
  } cases[] = {
      {0, -4, 448, 256}, {0, -3, 896, 512}, {0, -1, 3584, 2048}, {0, 0, 7168, 4096},
      {0, 1, 14336, 8192}, {0, 8, 1835008, 1048576}, {2, -4, 144, 100}, {2, 0, 2304, 1600},
      {3, -2, 640, 512}, {3, 3, 20480, 16384},
  };
  for (const Case& c : cases) {
    const auto size = WholeImageSize(c.map, c.zoom);
    ASSERT_TRUE(size) << c.map << " " << c.zoom;
    EXPECT_EQ(size->width, c.width) << c.map << " " << c.zoom;
    EXPECT_EQ(size->height, c.height) << c.map << " " << c.zoom;
  }
  EXPECT_FALSE(WholeImageSize(4, 0));
  EXPECT_FALSE(WholeImageSize(-1, 0));
  EXPECT_FALSE(WholeImageSize(0, -5));
  EXPECT_FALSE(WholeImageSize(0, 9));
}

// Tiles of 256 x 256 from (0, 0), laid side by side, are the whole image
// pixel for pixel at every level whose whole image is composed in one
// piece here, with and without statics; beyond the map they are black.
TEST(WholeImageTest, TilesStitchIntoTheWholeImage) {
  const Map2& m = TheMap();
  for (int zoom = -4; zoom <= 1; ++zoom) {
    for (bool statics : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << (statics ? " with statics" : ""));
      std::vector<std::uint8_t> whole;
      ImageSize size{};
      ComposeWholeImage(kMap, zoom, statics, m.files, m.sources, whole, size);
      const ImageSize exact = *WholeImageSize(kMap, zoom);
      const int across = (exact.width + kTile - 1) / kTile, down = (exact.height + kTile - 1) / kTile;
      std::size_t differing = 0, lit = 0;
      std::vector<std::uint8_t> tile;
      for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
          ComposeWholeImageWindow(kMap, zoom, statics, tx * kTile, ty * kTile, kTile, kTile, m.files,
                                  m.sources, tile);
          ASSERT_EQ(tile.size(), std::size_t(kTile) * kTile * 3);
          for (int y = 0; y < kTile; ++y) {
            for (int x = 0; x < kTile; ++x) {
              const int wx = tx * kTile + x, wy = ty * kTile + y;
              const std::uint8_t* t = Pixel(tile, kTile, x, y);
              static const std::uint8_t black[3] = {0, 0, 0};
              const std::uint8_t* w = wx < exact.width && wy < exact.height ? Pixel(whole, size.width, wx, wy) : black;
              if (std::memcmp(t, w, 3) != 0) ++differing;
              if (t[0] | t[1] | t[2]) ++lit;
            }
          }
        }
      }
      EXPECT_EQ(differing, 0u);
      EXPECT_GT(lit, std::size_t(exact.width) * exact.height * 9 / 10);
      // Windows anywhere else are the same pixels: furthest out, where two
      // blocks share a pixel, which blocks are drawn depends on where the
      // window starts only if it is composed around its own origin.
      for (auto [left, top] : {std::pair{8, 16}, std::pair{72, 40}, std::pair{88, 24}}) {
        ComposeWholeImageWindow(kMap, zoom, statics, left, top, 48, 48, m.files, m.sources, tile);
        std::size_t off = 0;
        for (int y = 0; y < 48; ++y) off += std::memcmp(Pixel(tile, 48, 0, y), Pixel(whole, size.width, left, top + y), 48 * 3) != 0;
        EXPECT_EQ(off, 0u) << "window at " << left << "," << top;
      }
    }
  }
}

// Closer in, a tile is a window of the composition whose origin is the
// block the tile starts in: the tile itself where blocks are at most a
// tile wide, cut out of a larger frame where a block spans several tiles.
TEST(WholeImageTest, CloseTilesAreWindowsOfBlockAlignedFrames) {
  const Map2& m = TheMap();
  ViewState view;
  view.SetMapFile(kMap);
  view.SetCenter(2303, 1599);
  view.SetDrawStatics(true);
  for (int zoom = 2; zoom <= 8; ++zoom) {
    SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
    view.SetZoomLevel(static_cast<std::int16_t>(zoom));
    const int ppb = 8 << zoom;  // pixels per block
    for (auto [tx, ty] : {std::pair{0, 0}, std::pair{3, 5}, std::pair{17, 2}, std::pair{1000 >> (8 - zoom), 77}}) {
      const std::int32_t left = tx * kTile, top = ty * kTile;
      const std::int32_t bx = left / ppb, by = top / ppb, dx = left % ppb, dy = top % ppb;
      ViewGeometry g = ComputeViewGeometry(static_cast<std::int16_t>(zoom), 0, 0, ppb + kTile, ppb + kTile);
      g.originBlockX = bx;
      g.originBlockY = by;
      std::vector<std::uint8_t> frame, tile;
      ComposeMapImage(view, g, m.files, m.sources, frame);
      ComposeWholeImageWindow(kMap, zoom, true, left, top, kTile, kTile, m.files, m.sources, tile);
      ASSERT_EQ(tile.size(), std::size_t(kTile) * kTile * 3);
      std::size_t differing = 0;
      for (int y = 0; y < kTile; ++y) {
        differing += std::memcmp(Pixel(tile, kTile, 0, y), Pixel(frame, g.frameWidth, dx, dy + y), kTile * 3) != 0;
      }
      EXPECT_EQ(differing, 0u) << "tile " << tx << "," << ty;
    }
  }
}

// The last tiles of a row and column are black beyond the map's edge; a
// tile wholly beyond it is all black.
TEST(WholeImageTest, EdgeTiles) {
  const Map2& m = TheMap();
  std::vector<std::uint8_t> tile;
  // At zoom level 0 the map is 2304 x 1600: the last row of tiles starts at
  // 1536 and holds 64 rows of the map.
  ComposeWholeImageWindow(kMap, 0, false, 8 * kTile, 6 * kTile, kTile, kTile, m.files, m.sources, tile);
  EXPECT_NE(Pixel(tile, kTile, 255, 63)[0] | Pixel(tile, kTile, 255, 63)[1] | Pixel(tile, kTile, 255, 63)[2], 0);
  for (int y = 64; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      ASSERT_EQ(Pixel(tile, kTile, x, y)[0] | Pixel(tile, kTile, x, y)[1] | Pixel(tile, kTile, x, y)[2], 0) << x << "," << y;
    }
  }
  ComposeWholeImageWindow(kMap, 0, false, 9 * kTile, 0, kTile, kTile, m.files, m.sources, tile);
  EXPECT_EQ(tile, std::vector<std::uint8_t>(std::size_t(kTile) * kTile * 3, 0));
}

}  // namespace
}  // namespace orvane
