#include "viewer/navigation.h"

#include <gtest/gtest.h>

namespace orvane::viewer {
namespace {

TEST(NavigationTest, MapSizes) {
  EXPECT_EQ(MapSizeOf(0)->width, 7168);
  EXPECT_EQ(MapSizeOf(1)->height, 4096);
  EXPECT_EQ(MapSizeOf(2)->width, 2304);
  EXPECT_EQ(MapSizeOf(2)->height, 1600);
  EXPECT_EQ(MapSizeOf(3)->width, 2560);
  EXPECT_EQ(MapSizeOf(3)->height, 2048);
  EXPECT_FALSE(MapSizeOf(-1));
  EXPECT_FALSE(MapSizeOf(4));
}

TEST(NavigationTest, DragMovesTheCentreAgainstThePointerAndStopsAtTheEdge) {
  const MapSize map{2304, 1600};
  const struct {
    Cell start, travelled, centre;
  } cases[] = {
      {{1000, 800}, {50, 0}, {950, 800}},       // pointer right: the map follows it
      {{1000, 800}, {-20, 30}, {1020, 770}},
      {{1000, 800}, {0, 0}, {1000, 800}},
      {{10, 10}, {50, 50}, {0, 0}},             // past the top-left corner
      {{2300, 1590}, {-50, -50}, {2303, 1599}}, // past the bottom-right corner
      {{0, 0}, {-32768, 32767}, {2303, 0}},     // the widest 16-bit values
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.travelled.x) + "," + std::to_string(c.travelled.y));
    EXPECT_EQ(DragCentre(c.start, c.travelled, map), c.centre);
  }
}

TEST(NavigationTest, ScrollDistanceIsAQuarterOfTheViewAndAtLeastABlock) {
  EXPECT_EQ(ScrollDistance(400), 100);
  EXPECT_EQ(ScrollDistance(33), 8);
  EXPECT_EQ(ScrollDistance(0), 8);
}

TEST(NavigationTest, WheelGivesWholeNotches) {
  WheelNotches wheel;
  EXPECT_EQ(wheel.Add(120), 1);
  EXPECT_EQ(wheel.Add(-240), -2);
  EXPECT_EQ(wheel.Add(60), 0);
  EXPECT_EQ(wheel.Add(60), 1) << "halves add up";
  EXPECT_EQ(wheel.Add(90), 0);
  EXPECT_EQ(wheel.Add(-90), 0) << "a turn back drops what was left of the other way";
  EXPECT_EQ(wheel.Add(-30), -1);
  EXPECT_EQ(wheel.Add(360), 3);
}

TEST(NavigationTest, StatusTexts) {
  const MapSize map{2304, 1600};
  EXPECT_EQ(MapText(2), "Map 2");
  EXPECT_EQ(ZoomText(-3), "Zoom -3");
  EXPECT_EQ(CentreText({1000, 800}), "Centre 1000, 800");
  EXPECT_EQ(CellText({0, 1599}, map), "Cell 0, 1599");
  EXPECT_EQ(CellText({2304, 5}, map), "Off the map");
  EXPECT_EQ(CellText({5, -1}, map), "Off the map");
  EXPECT_EQ(HeightText(-12), "Height -12");
}

// The pixel-to-cell rule of the control, along one axis.
TEST(NavigationTest, CellAtPixelFollowsTheControlsGeometry) {
  // A 645 pixel wide control centred on x 3584: origin cells 3264 at zoom
  // 0, 3504 at 2, 2304 at -2, -1536 at -4.
  EXPECT_EQ(CellAtPixel(3584, 0, 645, 320), 3584);
  EXPECT_EQ(CellAtPixel(3584, 2, 645, 0), 3504);
  EXPECT_EQ(CellAtPixel(3584, 2, 645, 320), 3584);
  EXPECT_EQ(CellAtPixel(3584, -2, 645, 320), 3584);
  EXPECT_EQ(CellAtPixel(3584, -4, 645, 0), -1536);
}

// After a zoom the cell under the pointer is the one that was there, to the
// block, at every pair of neighbouring levels and wherever the pointer is.
TEST(NavigationTest, ZoomKeepsTheCellUnderThePointer) {
  const MapSize map{7168, 4096};
  for (int zoom = kMinZoomLevel; zoom < kMaxZoomLevel; ++zoom) {
    for (const int step : {1, -1}) {
      const int from = step > 0 ? zoom : zoom + 1;
      for (const int pixel : {0, 37, 320, 511, 644}) {
        SCOPED_TRACE(std::to_string(from) + " by " + std::to_string(step) + " at " + std::to_string(pixel));
        const int cell = CellAtPixel(3584, from, 645, pixel);
        const int centre = CentreKeeping(cell, pixel, 3584, from + step, 645, map.width);
        const int after = CellAtPixel(centre, from + step, 645, pixel);
        // Zoomed out to a pixel of several cells, the pixel covers the cell.
        const int covered = from + step < 0 ? 1 << -(from + step) : 1;
        EXPECT_LE(std::abs(after - cell), 4 + covered);
        EXPECT_EQ(centre % 8, 3584 % 8);
      }
    }
  }
  // Aligned to the blocks, exactly; near the edge the centre stays on the map.
  EXPECT_EQ(CellAtPixel(CentreKeeping(1000, 320, 1000, 2, 640, 2304), 2, 640, 320), 1000);
  EXPECT_EQ(CentreKeeping(3, 600, 1000, 0, 640, 2304), 0);
  EXPECT_EQ(CentreKeeping(2300, 0, 1000, 0, 640, 2304), 2303);
}

TEST(NavigationTest, WholeMapViewShowsEveryBlock) {
  const struct {
    int map, width, height, zoom;
  } cases[] = {
      {2, 640, 480, -2},   // 576 x 400 pixels
      {2, 575, 480, -3},   // one pixel too narrow for -2
      {0, 1900, 1100, -2},
      {0, 200, 100, -4},   // too small even for -4: the smallest level
      {3, 2560, 2048, 0},
      {3, 5120, 4096, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.map) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const MapSize size = *MapSizeOf(c.map);
    const MapView view = WholeMapView(size, c.width, c.height);
    EXPECT_EQ(view.zoom, c.zoom);
    EXPECT_EQ(view.centre, (Cell{size.width / 2, size.height / 2}));
    if (c.zoom > kMinZoomLevel) {
      EXPECT_LE(CellAtPixel(view.centre.x, view.zoom, c.width, 0), 0);
      EXPECT_LE(CellAtPixel(view.centre.y, view.zoom, c.height, 0), 0);
      EXPECT_GE(CellAtPixel(view.centre.x, view.zoom, c.width, c.width - c.width % 8 - 1), size.width - 16);
    }
  }
}

TEST(NavigationTest, WholeBlocksAndKeptViews) {
  EXPECT_EQ(WholeBlocksOf(0), 0);
  EXPECT_EQ(WholeBlocksOf(1), 8);
  EXPECT_EQ(WholeBlocksOf(645), 648);
  EXPECT_EQ(WholeBlocksOf(648), 648);
  const MapSize map{2304, 1600};
  EXPECT_EQ(FormatMapView({{1000, 800}, -2}), "1000,800,-2");
  EXPECT_EQ(ParseMapView("1000,800,-2", map), (MapView{{1000, 800}, -2}));
  for (const char* bad : {"", "1000,800", "2304,0,0", "0,0,9", "1,2,3x", "-1,0,0"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseMapView(bad, map), std::nullopt);
  }
}

}  // namespace
}  // namespace orvane::viewer
