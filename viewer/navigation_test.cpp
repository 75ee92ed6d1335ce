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

}  // namespace
}  // namespace orvane::viewer
