/*
 * Checks the view geometry, the frame byte count and the rules of the view state against tables of
 * literal values. The geometry tests call the free function directly, without a ViewState. The
 * state tests start from a default state, map 0 centred on (3584, 2048), and check both the
 * returned redraw flag and the values stored afterwards. Some tables build a new state for each
 * row, while others carry one state through, so that the order of their rows matters.
 */
#include "mapcontrol/view/view_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "mapcontrol/view/frame_size.h"

namespace orvane {
namespace {

// Blocks across is 2048 * blockStep / (pixelSize * samplesPerBlock): 2048 / (256 * 8) = 1 at level
// 8, and 2048 * 2 / 1 = 4096 at level -4.
TEST(ComputeViewGeometryTest, AllZoomLevelsAt2048By1024) {
  struct Row {
    int zoom, pixelSize, samplesPerBlock, blockStep, scaleFactor, blocksAcross;
  };
  // W = 2048: the blocks-across column of the zoom table for each level.
  const Row rows[] = {
      {8, 256, 8, 1, 256, 1},  {7, 128, 8, 1, 128, 2},  {6, 64, 8, 1, 64, 4},
      {5, 32, 8, 1, 32, 8},    {4, 16, 8, 1, 16, 16},   {3, 8, 8, 1, 8, 32},
      {2, 4, 8, 1, 4, 64},     {1, 2, 8, 1, 2, 128},    {0, 1, 8, 1, 1, 256},
      {-1, 1, 4, 1, 2, 512},   {-2, 1, 2, 1, 4, 1024},  {-3, 1, 1, 1, 8, 2048},
      {-4, 1, 1, 2, 16, 4096},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.zoom);
    const ViewGeometry g = ComputeViewGeometry(static_cast<std::int16_t>(r.zoom), 3584, 2048, 2048, 1024);
    EXPECT_EQ(g.pixelSize, r.pixelSize);
    EXPECT_EQ(g.samplesPerBlock, r.samplesPerBlock);
    EXPECT_EQ(g.blockStep, r.blockStep);
    EXPECT_EQ(g.scaleFactor, r.scaleFactor);
    EXPECT_EQ(g.scaleFactor, 1 << (r.zoom < 0 ? -r.zoom : r.zoom));
    EXPECT_EQ(g.blocksAcross, r.blocksAcross);
    // The frame is half as high as it is wide. At level 8 a block is 2048 pixels high, so 1024
    // rows hold no whole block, and 1 / 2 truncates to the same 0.
    EXPECT_EQ(g.blocksDown, r.blocksAcross / 2);
    EXPECT_EQ(g.frameWidth, 2048);
  }
}

// 645 x 483 rounds down to 640 x 480, which is 80 x 60 blocks. The centre cell (3584, 2048) lies
// in block (448, 256), so the origin is 448 - 40 = 408 and 256 - 30 = 226.
TEST(ComputeViewGeometryTest, ExampleControlOf645By483) {
  ViewGeometry g = ComputeViewGeometry(0, 3584, 2048, 645, 483);
  EXPECT_EQ(g.frameWidth, 640);
  EXPECT_EQ(g.frameHeight, 480);
  EXPECT_EQ(g.blocksAcross, 80);
  EXPECT_EQ(g.blocksDown, 60);
  EXPECT_EQ(g.originBlockX, 408);
  EXPECT_EQ(g.originBlockY, 226);
  EXPECT_EQ(8 * g.originBlockX, 3264);
  EXPECT_EQ(8 * g.originBlockY, 1808);

  g = ComputeViewGeometry(-4, 3584, 2048, 645, 483);
  EXPECT_EQ(g.blocksAcross, 1280);
  // The origin is -192: 1280 block columns are more than the map's 896, so the frame starts left
  // of the map.
  EXPECT_EQ(g.originBlockX, 448 - 640);
}

// With no blocks to halve, the origin is simply the centre's own block, (125, 100).
TEST(ComputeViewGeometryTest, NarrowerThanEightPixelsSpansNoBlock) {
  const ViewGeometry g = ComputeViewGeometry(3, 1000, 800, 7, 5);
  EXPECT_EQ(g.frameWidth, 0);
  EXPECT_EQ(g.frameHeight, 0);
  EXPECT_EQ(g.blocksAcross, 0);
  EXPECT_EQ(g.originBlockX, 1000 / 8);
  EXPECT_EQ(g.originBlockY, 800 / 8);
}

TEST(ComputeViewGeometryTest, OriginTruncatesTowardZero) {
  // Centre block 0 with 81 blocks across: 0 - 40 = -40; an odd negative
  // half is never rounded down.
  const ViewGeometry g = ComputeViewGeometry(0, 0, 0, 648, 8);
  // 81 / 2 truncates to 40 before the subtraction; rounding -40.5 down would give -41 instead.
  EXPECT_EQ(g.blocksAcross, 81);
  EXPECT_EQ(g.originBlockX, -40);
}

// The widest frames a host can ask for: the block counts are computed
// without wrapping (at zoom level -4 twice the width before dividing).
TEST(ComputeViewGeometryTest, WidestBoundsSpanBlocksWithoutWrapping) {
  const ViewGeometry g = ComputeViewGeometry(-4, 3584, 2048, INT32_MAX, INT32_MAX);
  // INT32_MAX leaves a remainder of 7 when divided by 8, so rounding down takes 7 pixels off.
  EXPECT_EQ(g.frameWidth, INT32_MAX - 7);
  EXPECT_EQ(g.blocksAcross, static_cast<std::int32_t>(std::int64_t{INT32_MAX - 7} * 2 / 1));
  EXPECT_EQ(g.blocksDown, g.blocksAcross);
  EXPECT_EQ(g.originBlockX, 3584 / 8 - g.blocksAcross / 2);
}

TEST(FrameByteCountTest, CountsOrRefusesWhatASizeTCannotHold) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Lets one table serve both widths of size_t: rows marked !narrow expect a refusal where size_t
  // has 32 bits and a count where it is wider.
  const bool narrow = sizeof(std::size_t) == 4;
  struct Case {
    std::int32_t width, height;
    bool fits;
    std::size_t bytes;
  };
  // Three bytes per pixel, so 8 x 8 gives 192. A zero or negative side counts as 0 bytes and is
  // not refused.
  const Case cases[] = {
      {0, 100, true, 0},
      {-8, 100, true, 0},
      {100, -8, true, 0},
      {8, 8, true, 192},
      {640, 480, true, 921600},
      // 65536 x 21848 x 3 is 2^32 + 524288.
      {65536, 21848, !narrow, narrow ? 0 : std::size_t{65536} * 21848 * 3},
      // 3 x 1431655765 is 2^32 - 1; one more pixel in a row wraps 32 bits.
      {1431655765, 1, true, 4294967295u},
      {1431655766, 1, !narrow, narrow ? 0 : std::size_t{1431655766} * 3},
      // Below 2^64 still, so only a 32-bit size_t refuses it.
      {INT32_MAX, INT32_MAX, !narrow, narrow ? 0 : std::size_t{INT32_MAX} * INT32_MAX * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const std::optional<std::size_t> bytes = FrameByteCount(c.width, c.height);
    ASSERT_EQ(bytes.has_value(), c.fits);
    // A refused size holds no value to compare.
    if (c.fits) {
      EXPECT_EQ(*bytes, c.bytes);
      EXPECT_LE(*bytes, kMax);
    }
  }
}

// A view state with every rebuild request counted, as the control counts invalidations.
TEST(ViewStateTest, NewStateHasTheDefaults) {
  // The expected centre is the middle of map 0: 7168 / 2 and 4096 / 2.
  ViewState v;
  EXPECT_EQ(v.MapFile(), 0);
  EXPECT_EQ(v.MapWidth(), 7168);
  EXPECT_EQ(v.MapHeight(), 4096);
  EXPECT_EQ(v.XCenter(), 3584);
  EXPECT_EQ(v.YCenter(), 2048);
  EXPECT_EQ(v.ZoomLevel(), 0);
  EXPECT_FALSE(v.DrawStatics());
}

TEST(ViewStateTest, ZoomLevelClampsAndAlwaysRebuilds) {
  ViewState v;
  struct Case { std::int16_t set; std::int16_t stored; };
  // The repeated 3 sets a level that is already stored and must still return true.
  for (const Case c : {Case{100, 8}, Case{-100, -4}, Case{3, 3}, Case{3, 3}, Case{8, 8}, Case{-4, -4}}) {
    SCOPED_TRACE(c.set);
    EXPECT_TRUE(v.SetZoomLevel(c.set));
    EXPECT_EQ(v.ZoomLevel(), c.stored);
  }
}

TEST(ViewStateTest, ZoomInAndOutStopAtTheEnds) {
  ViewState v;
  // One step below the top, so that the first ZoomIn succeeds and the second is refused without
  // changing the level.
  v.SetZoomLevel(7);
  EXPECT_TRUE(v.ZoomIn());
  EXPECT_EQ(v.ZoomLevel(), 8);
  EXPECT_FALSE(v.ZoomIn());
  EXPECT_EQ(v.ZoomLevel(), 8);
  v.SetZoomLevel(-3);
  EXPECT_TRUE(v.ZoomOut());
  EXPECT_FALSE(v.ZoomOut());
  EXPECT_EQ(v.ZoomLevel(), -4);
}

TEST(ViewStateTest, CentreCoordinatesAcceptOnlyNewValuesInsideTheMap) {
  struct Case { std::int16_t value; bool changes; };
  // All rows share one state, so 3584 must come before 7167: it is refused only while it is still
  // the current centre. 7168 is the first value outside the map and 7167 the last inside.
  const Case xs[] = {{7168, false}, {-1, false}, {3584, false}, {7167, true}, {0, true}};
  ViewState v;
  for (const Case c : xs) {
    SCOPED_TRACE(c.value);
    const std::int16_t before = v.XCenter();
    EXPECT_EQ(v.SetXCenter(c.value), c.changes);
    EXPECT_EQ(v.XCenter(), c.changes ? c.value : before);
  }
  const Case ys[] = {{4096, false}, {-1, false}, {2048, false}, {4095, true}};
  for (const Case c : ys) {
    SCOPED_TRACE(c.value);
    const std::int16_t before = v.YCenter();
    EXPECT_EQ(v.SetYCenter(c.value), c.changes);
    EXPECT_EQ(v.YCenter(), c.changes ? c.value : before);
  }
}

TEST(ViewStateTest, DrawStaticsRebuildsOnlyOnChange) {
  ViewState v;
  EXPECT_FALSE(v.SetDrawStatics(false));
  EXPECT_TRUE(v.SetDrawStatics(true));
  EXPECT_FALSE(v.SetDrawStatics(true));
  EXPECT_TRUE(v.DrawStatics());
}

TEST(ViewStateTest, SetCenter) {
  ViewState v;
  // x = 5000 would fit the width of 7168, but the refusal of y must leave x unstored too.
  EXPECT_FALSE(v.SetCenter(5000, 5000));  // 5000 is beyond map 0's height
  EXPECT_EQ(v.XCenter(), 3584);
  EXPECT_EQ(v.YCenter(), 2048);
  EXPECT_FALSE(v.SetCenter(3584, 2048));
  // 4096 is the first row outside the map; 4095 below is the last inside and is accepted.
  EXPECT_FALSE(v.SetCenter(100, 4096));
  EXPECT_EQ(v.XCenter(), 3584);
  EXPECT_TRUE(v.SetCenter(100, 4095));
  EXPECT_EQ(v.XCenter(), 100);
  EXPECT_EQ(v.YCenter(), 4095);
}

TEST(ViewStateTest, MapFileResetsCentresOutsideTheNewMap) {
  struct Case {
    std::int16_t map, x, y;
    bool changes;
    std::int16_t wantX, wantY;
    std::int32_t width, height;
  };
  // Each axis is reset by itself: on map 2, (100, 4000) keeps x and moves y to 1600 / 2 = 800. The
  // rows with x = 2304 and 2303 sit on either side of the map's right edge.
  const Case cases[] = {
      {4, 3000, 700, false, 3000, 700, 7168, 4096},
      {-1, 3000, 700, false, 3000, 700, 7168, 4096},
      {2, 3000, 700, true, 1152, 700, 2304, 1600},
      {2, 2304, 700, true, 1152, 700, 2304, 1600},
      {2, 2303, 700, true, 2303, 700, 2304, 1600},
      {2, 100, 4000, true, 100, 800, 2304, 1600},
      {3, 3000, 3000, true, 1280, 1024, 2560, 2048},
      {0, 3000, 700, true, 3000, 700, 7168, 4096},  // the current map still rebuilds
      {1, 7000, 4000, true, 7000, 4000, 7168, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " at " << c.x << "," << c.y);
    ViewState v;
    // The centre is set while map 0 is still current, which has room for every start in the table.
    // No row may start at the default centre, because SetCenter returns false there.
    ASSERT_TRUE(v.SetCenter(c.x, c.y));
    EXPECT_EQ(v.SetMapFile(c.map), c.changes);
    EXPECT_EQ(v.XCenter(), c.wantX);
    EXPECT_EQ(v.YCenter(), c.wantY);
    EXPECT_EQ(v.MapWidth(), c.width);
    EXPECT_EQ(v.MapHeight(), c.height);
    // A refused number must leave map 0 in place, along with its size.
    EXPECT_EQ(v.MapFile(), c.changes ? c.map : 0);
  }
}

TEST(ViewStateTest, Scroll) {
  struct Case {
    std::int16_t x, y, direction, distance;
    bool changes;
    std::int16_t wantX, wantY;
  };
  // A negative distance moves the opposite way: left by -3 gives 3587. The rows with 32767 and
  // -32768 reach 7000 + 32767 = 39767 and 10 + 32768 = 32778, both beyond 16 bits, and must end at
  // 7167 rather than wrap.
  const Case cases[] = {
      {3584, 2048, 8, 10, false, 3584, 2048},
      {3584, 2048, -1, 10, false, 3584, 2048},
      {3584, 2048, 2, 0, false, 3584, 2048},
      {3584, 5, 0, 10, true, 3584, 0},
      {3584, 4094, 4, 10, true, 3584, 4095},
      {7000, 2048, 2, 32767, true, 7167, 2048},
      {3584, 2048, 6, -3, true, 3587, 2048},
      {3584, 2048, 1, 10, true, 3594, 2038},
      {3584, 2048, 3, 10, true, 3594, 2058},
      {3584, 2048, 5, 10, true, 3574, 2058},
      {3584, 2048, 7, 10, true, 3574, 2038},
      {0, 0, 7, 1, true, 0, 0},  // clamped in place, and still a rebuild
      {10, 10, 6, -32768, true, 7167, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " distance " << c.distance);
    ViewState v;
    // The result is not checked, as SetCenter returns false for the rows that start at the default
    // centre.
    v.SetCenter(c.x, c.y);
    EXPECT_EQ(v.Scroll(c.direction, c.distance), c.changes);
    EXPECT_EQ(v.XCenter(), c.wantX);
    EXPECT_EQ(v.YCenter(), c.wantY);
  }
}

TEST(ViewStateTest, CenterBlockUsesFiveHundredTwelveOnEveryMap) {
  ViewState v;
  // Block (448, 256): 448 * 512 + 256 = 229632.
  EXPECT_EQ(v.GetCenterBlock(), 229632);
  v.SetMapFile(2);
  v.SetCenter(1152, 800);
  // Block (144, 100): 144 * 512 + 100 = 73828. Using map 2's own 200 blocks down would give 28900.
  EXPECT_EQ(v.GetCenterBlock(), 73828);
}

TEST(ViewStateTest, LoadPropertiesBringsValuesWithinTheLimits) {
  struct Case {
    bool statics;
    std::int16_t x, y, zoom, map;
    std::int16_t wantX, wantY, wantZoom;
    std::int32_t width;
  };
  // The default centre loaded with map 2 must become (1152, 800), which holds only if the new size
  // is in place before the centre is checked. Map 7 has no size, so the width stays at the default
  // 7168.
  const Case cases[] = {
      {true, 1000, 800, 0, 2, 1000, 800, 0, 2304},
      {false, 3000, 1000, 0, 3, 1280, 1000, 0, 2560},
      {false, 3584, 2048, 30, 0, 3584, 2048, 8, 7168},
      {false, 3584, 2048, -20, 0, 3584, 2048, -4, 7168},
      {false, 3584, 2048, 0, 2, 1152, 800, 0, 2304},
      {false, -5, -5, 0, 0, 3584, 2048, 0, 7168},
      {false, 100, 100, 0, 7, 100, 100, 0, 7168},  // stays as read, draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " x " << c.x << " zoom " << c.zoom);
    ViewState v;
    v.LoadProperties(c.statics, c.x, c.y, c.zoom, c.map);
    EXPECT_EQ(v.DrawStatics(), c.statics);
    EXPECT_EQ(v.XCenter(), c.wantX);
    EXPECT_EQ(v.YCenter(), c.wantY);
    EXPECT_EQ(v.ZoomLevel(), c.wantZoom);
    // The number is stored even when unknown, unlike in SetMapFile, so the row with map 7 expects
    // 7 here.
    EXPECT_EQ(v.MapFile(), c.map);
    EXPECT_EQ(v.MapWidth(), c.width);
  }
}

}  // namespace
}  // namespace orvane
