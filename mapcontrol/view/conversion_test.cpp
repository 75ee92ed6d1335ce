/*
 * Checks the conversions against fixed numbers for views centred on cell (3584, 2048) or close to
 * it. Each test builds its geometry with ComputeViewGeometry and feeds it to the conversions, so a
 * change in how the origin is chosen fails here too. Wrapping, truncation, round trips and the
 * vertical axis have their own tests.
 */
#include "mapcontrol/view/conversion.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

ViewGeometry At(int zoom, int width = 645, int height = 483) {
  return ComputeViewGeometry(static_cast<std::int16_t>(zoom), 3584, 2048, width, height);
}

TEST(ConversionTest, WorkedExample) {
  struct Row { int zoom, originX, ctrl320, ctrlMinus5, map3584, map3301; };
  // Row two, zoom level 2: cell 3301 lies 203 cells left of origin 3504, and -203 * 4 = -812. Row
  // three divides instead: (3301 - 2304) / 4 = 249.
  const Row rows[] = {
      {0, 3264, 3584, 3259, 320, 37},
      {2, 3504, 3584, 3503, 320, -812},
      {-2, 2304, 3584, 2284, 320, 249},
      {-4, -1536, 3584, -1616, 320, 302},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.zoom);
    const ViewGeometry g = At(r.zoom);
    EXPECT_EQ(8 * g.originBlockX, r.originX);
    EXPECT_EQ(CtrlToMapX(g, 320), r.ctrl320);
    EXPECT_EQ(CtrlToMapX(g, -5), r.ctrlMinus5);
    EXPECT_EQ(MapToCtrlX(g, 3584), r.map3584);
    EXPECT_EQ(MapToCtrlX(g, 3301), r.map3301);
  }
}

TEST(ConversionTest, ResultsWrapToSixteenBits) {
  // The origin cell is 3584, so the pixel is 128 * 256 = 32768, one more than a signed 16-bit
  // value holds.
  EXPECT_EQ(MapToCtrlX(At(8), 3712), -32768);
}

TEST(ConversionTest, TruncationTowardZero) {
  const ViewGeometry g2 = At(2);
  const int origin = 8 * g2.originBlockX;
  for (int p : {0, 1, 2, 3}) EXPECT_EQ(CtrlToMapX(g2, p), origin) << p;
  EXPECT_EQ(CtrlToMapX(g2, 4), origin + 1);
  EXPECT_EQ(CtrlToMapX(g2, -1), origin);
  EXPECT_EQ(CtrlToMapX(g2, -4), origin - 1);

  const ViewGeometry gm2 = At(-2);
  const int originM2 = 8 * gm2.originBlockX;
  // Cells are divided by 4 here, so seven distances around the origin share pixel 0.
  for (int d : {0, 1, 2, 3, -1, -2, -3}) EXPECT_EQ(MapToCtrlX(gm2, originM2 + d), 0) << d;
  EXPECT_EQ(MapToCtrlX(gm2, originM2 - 4), -1);
}

TEST(ConversionTest, RoundTripOverTheFrame) {
  for (int zoom = -4; zoom <= 8; ++zoom) {
    SCOPED_TRACE(zoom);
    const ViewGeometry g = At(zoom);
    for (int p = 0; p < g.frameWidth; ++p) {
      const int back = MapToCtrlX(g, CtrlToMapX(g, p));
      // At zoom level 0 and below a pixel comes back unchanged. Above 0 it returns as the first
      // pixel of its cell: at zoom level 2, pixel 7 becomes 4.
      const int want = zoom <= 0 ? p : p - p % g.pixelSize;
      ASSERT_EQ(back, want) << "pixel " << p;
    }
  }
}

TEST(ConversionTest, VerticalUsesTheHeightAndOriginRow) {
  const ViewGeometry g = At(0);
  EXPECT_EQ(CtrlToMapY(g, 0), 1808);
  EXPECT_EQ(CtrlToMapY(g, 240), 2048);
  EXPECT_EQ(MapToCtrlY(g, 2048), 240);
}

TEST(ConversionTest, ResizeMovesTheOriginAndCentreWithinABlockDoesNot) {
  const ViewGeometry a = ComputeViewGeometry(0, 3584, 2048, 640, 480);
  const ViewGeometry b = ComputeViewGeometry(0, 3584, 2048, 320, 480);
  EXPECT_NE(MapToCtrlX(a, 3584), MapToCtrlX(b, 3584));
  // Cells 3584 and 3591 are the first and last of block 448, so the origin stays put.
  const ViewGeometry c = ComputeViewGeometry(0, 3591, 2048, 640, 480);
  EXPECT_EQ(MapToCtrlX(a, 3600), MapToCtrlX(c, 3600));
}

}  // namespace
}  // namespace orvane
