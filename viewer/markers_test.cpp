/*
 * Exercises the CSV exchange in both directions and the marker size. Expected rows are spelled out
 * as well as read back, since a round trip alone would not notice a mistake made alike in writing
 * and reading.
 */
#include "viewer/markers.h"

#include <gtest/gtest.h>

namespace orvane::viewer {
namespace {

// The names cover a comma, quotes, blanks at the ends and plain text. The colour 0x123456 has
// three different bytes, so a wrong byte order shows.
TEST(MarkersTest, RowsRoundTripAndQuoteWhatNeedsIt) {
  const std::vector<Marker> markers = {
      {2, {1000, 800}, "1000, 800", 2, 0x0000FF},
      {3, {0, 2047}, "Say \"hi\"", 6, 0x123456},
      {0, {7167, 0}, " blank ends ", 1, 0xFFFFFF},
      {1, {5, 5}, "plain", 5, 0x000000},
  };
  const std::string csv = MarkersCsv(markers);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "map,x,y,name,shape,colour");
  EXPECT_NE(csv.find("2,1000,800,\"1000, 800\",square,#FF0000\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("3,0,2047,\"Say \"\"hi\"\"\",triangle,#563412\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("1,5,5,plain,circle,#000000\r\n"), std::string::npos) << csv;
  const MarkerImport back = ParseMarkersCsv(csv);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.markers, markers);
}

TEST(MarkersTest, ImportReportsEachRowItRefuses) {
  const MarkerImport read = ParseMarkersCsv(
      "2,10,20,,Cross,#00ff00\n"   // no name: the cell's
      "\n"
      "4,1,1,x,cross,#000000\n"    // no map 4
      "2,2304,0,x,cross,#000000\n" // off map 2
      "2,1,1,x,star,#000000\n"
      "2,1,1,x,3,#00000\n"
      "2,1,1,\"open,cross,#000000\n"
      "3,1,2,by number,3,#0000FF\r\n");
  ASSERT_EQ(read.markers.size(), 2u);
  EXPECT_EQ(read.markers[0], (Marker{2, {10, 20}, "10, 20", 1, 0x00FF00}));
  EXPECT_EQ(read.markers[1], (Marker{3, {1, 2}, "by number", 3, 0xFF0000}));
  ASSERT_EQ(read.problems.size(), 5u);
  EXPECT_EQ(read.problems[0], "line 3: no map 4 (0 to 3)");
  EXPECT_EQ(read.problems[1], "line 4: the cell 2304, 0 is not on map 2");
  EXPECT_EQ(read.problems[2], "line 5: unknown shape star");
  EXPECT_EQ(read.problems[3], "line 6: the colour #00000 is not #RRGGBB");
  EXPECT_EQ(read.problems[4], "line 7: expected map,x,y,name,shape,colour");
}

TEST(MarkersTest, SizeGrowsWithTheZoomWithinLimits) {
  EXPECT_EQ(MarkerSize(-4), 4);
  EXPECT_EQ(MarkerSize(1), 4);
  EXPECT_EQ(MarkerSize(2), 8);
  EXPECT_EQ(MarkerSize(3), 16);
  EXPECT_EQ(MarkerSize(8), 255);
  for (int zoom = kMinZoomLevel; zoom <= kMaxZoomLevel; ++zoom) {
    SCOPED_TRACE(zoom);
    // A marker of size s is 2 * s + 1 pixels across, so the smallest, 4, gives 9.
    EXPECT_GE(2 * MarkerSize(zoom) + 1, 8) << "visible";
    // Where 8 pixels are more than a few cells, the pixels win.
    if (zoom >= 2) {
      // Five cells are 5 << zoom pixels: at level 2 the marker has 17 against 20, at level 8 it
      // has 511 against 1280.
      EXPECT_LE(2 * MarkerSize(zoom) + 1, 5 << zoom) << "at most a few cells";
    }
  }
}

}  // namespace
}  // namespace orvane::viewer
