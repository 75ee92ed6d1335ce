#include "mapcontrol/view/overlay_drawing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mapcontrol/view/composition_reference.h"
#include "mapcontrol/view/conversion.h"

namespace orvane {
namespace {

// A frame of 64 x 48 pixels by default. Positions are given from the origin
// cell of the scene's zoom level: at zoom level 0 cell origin + (a, b) is
// pixel (a, b).
constexpr std::int16_t kXCenter = 2048, kYCenter = 2048;

struct Scene {
  explicit Scene(std::int16_t zoom = 0, int width = 64, int height = 48)
      : g(ComputeViewGeometry(zoom, kXCenter, kYCenter, width, height)),
        bytes(static_cast<std::size_t>(g.frameWidth) * g.frameHeight * 3, 0),
        originX(8 * g.originBlockX),
        originY(8 * g.originBlockY) {
    visible = {CtrlToMapX(g, 0), CtrlToMapY(g, 0), CtrlToMapX(g, width), CtrlToMapY(g, height)};
  }

  void Rect(int a, int b, int w, int h, int mode, std::int32_t color) {
    bool changed;
    ASSERT_NE(AddDrawRect(rects, static_cast<std::int16_t>(originX + a),
                          static_cast<std::int16_t>(originY + b), static_cast<std::int16_t>(w),
                          static_cast<std::int16_t>(h), static_cast<std::int16_t>(mode), color,
                          &changed),
              -1);
  }
  void Object(int a, int b, int type, int size, std::int32_t color) {
    bool changed;
    ASSERT_NE(AddDrawObject(objects, static_cast<std::int16_t>(originX + a),
                            static_cast<std::int16_t>(originY + b), static_cast<std::int16_t>(type),
                            static_cast<std::int16_t>(size), color, &changed),
              -1);
  }
  void Draw() { DrawOverlays(bytes, g, visible, rects, objects); }

  // 0x00BBGGRR of pixel (x, y).
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * g.frameWidth + x) * 3];
    return p[2] | p[1] << 8 | static_cast<std::uint32_t>(p[0]) << 16;
  }
  int Count(std::uint32_t color) const {
    int n = 0;
    for (int y = 0; y < g.frameHeight; ++y)
      for (int x = 0; x < g.frameWidth; ++x) n += At(x, y) == color;
    return n;
  }
  // Whether exactly the pixels x0 <= x < x1, y0 <= y < y1 hold `color`.
  bool OnlyBox(int x0, int y0, int x1, int y1, std::uint32_t color) const {
    for (int y = 0; y < g.frameHeight; ++y)
      for (int x = 0; x < g.frameWidth; ++x) {
        const bool in = x0 <= x && x < x1 && y0 <= y && y < y1;
        if ((At(x, y) == color) != in) return false;
      }
    return true;
  }

  ViewGeometry g;
  std::vector<std::uint8_t> bytes;
  int originX;
  int originY;
  MapRect visible;
  DrawRectList rects;
  DrawObjectList objects;
};

TEST(DrawOverlaysTest, FilledRectCoversBothEnds) {
  Scene s;
  s.Rect(2, 3, 4, 2, 0, 0x0000FF);
  s.Draw();
  EXPECT_TRUE(s.OnlyBox(2, 3, 7, 6, 0x0000FF));
  const std::uint8_t* p = &s.bytes[(3 * 64 + 2) * 3];
  EXPECT_EQ(p[0], 0x00);  // blue first, red last
  EXPECT_EQ(p[1], 0x00);
  EXPECT_EQ(p[2], 0xFF);
}

TEST(DrawOverlaysTest, OredRectKeepsTheFrameBits) {
  Scene s;
  for (std::size_t i = 0; i < s.bytes.size(); i += 3) {
    s.bytes[i] = 0x10;
    s.bytes[i + 1] = 0x20;
    s.bytes[i + 2] = 0x30;
  }
  s.Rect(2, 3, 4, 2, 1, 0x000080);
  s.Draw();
  EXPECT_TRUE(s.OnlyBox(2, 3, 7, 6, 0x1020B0));
  EXPECT_EQ(s.At(0, 0), 0x102030u);
}

TEST(DrawOverlaysTest, OutlineLeavesTheInside) {
  Scene s;
  s.Rect(10, 10, 4, 4, 2, 0xFFFFFF);
  s.Draw();
  EXPECT_EQ(s.Count(0xFFFFFF), 16);
  for (int y = 11; y <= 13; ++y)
    for (int x = 11; x <= 13; ++x) EXPECT_EQ(s.At(x, y), 0u);
  EXPECT_EQ(s.At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(s.At(14, 14), 0xFFFFFFu);
}

TEST(DrawOverlaysTest, ModesAboveTwoAreNeverDrawnAndMode256IsFilled) {
  for (int mode : {3, 4, 100, 255, 256 + 3}) {
    SCOPED_TRACE(mode);
    Scene s;
    s.Rect(1, 1, 3, 3, mode, 0xFFFFFF);
    s.Draw();
    EXPECT_EQ(s.Count(0xFFFFFF), 0);
  }
  Scene s;
  s.Rect(1, 1, 3, 3, 256, 0xFFFFFF);
  s.Draw();
  EXPECT_TRUE(s.OnlyBox(1, 1, 5, 5, 0xFFFFFF));
}

TEST(DrawOverlaysTest, RectSamplesFollowTheZoomLevel) {
  {
    Scene s(2);  // 4 x 4 pixels per cell
    s.Rect(3, 2, 1, 1, 0, 0xFF);
    s.Draw();
    EXPECT_TRUE(s.OnlyBox(12, 8, 20, 16, 0xFF));
  }
  {
    Scene s(-1);  // one pixel per 2 x 2 cells: width 3 is one sample more
    s.Rect(4, 6, 3, 0, 0, 0xFF);
    s.Draw();
    EXPECT_TRUE(s.OnlyBox(2, 3, 4, 4, 0xFF));
  }
  {
    Scene s(-4);  // one pixel per 2 x 2 blocks
    s.Rect(32, 0, 47, 16, 0, 0xFF);  // 47 / 2 * 1 / 8 = 2 more columns, 16 -> 1 more row
    s.Draw();
    EXPECT_TRUE(s.OnlyBox(2, 0, 5, 2, 0xFF));
  }
}

TEST(DrawOverlaysTest, EmptyRectNeedsANonEmptyView) {
  Scene s;
  s.Rect(5, 5, 0, 3, 0, 0xFF);
  s.Draw();
  EXPECT_TRUE(s.OnlyBox(5, 5, 6, 9, 0xFF));

  Scene empty;
  empty.visible = {10, 10, 10, 20};
  empty.Rect(5, 5, 0, 3, 0, 0xFF);
  empty.Rect(20, 20, 1, 1, 0, 0xFF00);  // not empty: drawn wherever the view is
  empty.Draw();
  EXPECT_EQ(empty.Count(0xFF), 0);
  EXPECT_EQ(empty.Count(0xFF00), 4);
}

TEST(DrawOverlaysTest, ObjectCentreFollowsTheZoomLevel) {
  struct Case { std::int16_t zoom; int px, py; };
  for (const Case& c : {Case{0, 10, 5}, Case{2, 40, 20}, Case{-1, 5, 2}}) {
    SCOPED_TRACE(c.zoom);
    Scene s(c.zoom, 128, 96);
    s.Object(10, 5, 4, 0, 0xFF);
    s.Draw();
    EXPECT_TRUE(s.OnlyBox(c.px, c.py, c.px + 1, c.py + 1, 0xFF));
  }
}

TEST(DrawOverlaysTest, PixelCountsByTypeAndSize) {
  struct Case { int type, size, pixels; };
  const Case cases[] = {
      {1, 2, 9},    {2, 3, 49},   {3, 2, 13},   {4, 0, 1},   {4, 9, 1},    {5, 2, 13},
      {5, 3, 29},   {6, 3, 49},   {6, 4, 61},   {6, 8, 145}, {1, 0, 1},    {2, 0, 1},
      {3, 0, 1},    {5, 0, 1},    {6, 0, 1},    {0, 3, 0},   {7, 3, 0},    {255, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
    Scene s;
    s.Object(30, 24, c.type, c.size, 0x00FF00);
    s.Draw();
    EXPECT_EQ(s.Count(0x00FF00), c.pixels);
  }
}

TEST(DrawOverlaysTest, TriangleRisesTowardTheCentre) {
  Scene s;
  s.Object(30, 20, 6, 12, 0xFF);
  s.Draw();
  // Columns -8..8 hold pixels; column i starts at row -12 + 3|i|.
  for (int i = -12; i <= 12; ++i) {
    SCOPED_TRACE(i);
    int top = 100, rows = 0;
    for (int y = 0; y < 48; ++y)
      if (s.At(30 + i, y) == 0xFF) {
        top = std::min(top, y);
        ++rows;
      }
    if (std::abs(i) > 8) {
      EXPECT_EQ(rows, 0);
    } else {
      EXPECT_EQ(top, 20 - 12 + 3 * std::abs(i));
      EXPECT_EQ(rows, 25 - 3 * std::abs(i));
    }
  }
}

TEST(DrawOverlaysTest, ClippedAtTheFrameEdgeWithoutWrapping) {
  Scene s;
  s.Object(1, 20, 2, 3, 0xFF);
  s.Draw();
  EXPECT_TRUE(s.OnlyBox(0, 17, 5, 24, 0xFF));

  Scene right;
  right.Object(62, 10, 2, 3, 0xFF);  // past the right edge
  right.Draw();
  EXPECT_TRUE(right.OnlyBox(59, 7, 64, 14, 0xFF));

  Scene top;
  top.Object(10, 1, 2, 3, 0xFF);  // above the top
  top.Draw();
  EXPECT_TRUE(top.OnlyBox(7, 0, 14, 5, 0xFF));
}

TEST(DrawOverlaysTest, VisibilityTestUsesTheSizeAsCells) {
  Scene s;
  // The top right corner cell of the view is (visible.right - 1, visible.top):
  // (x - 10, y - 10) lies above the view and (x + 10, y + 10) right of it.
  s.Object(63, 0, 2, 10, 0xFF);
  // Near the bottom left corner, (x - 10, y - 10) is inside.
  s.Object(10, 47, 2, 10, 0xFF00);
  s.Draw();
  EXPECT_EQ(s.Count(0xFF), 0);
  EXPECT_GT(s.Count(0xFF00), 0);
}

TEST(DrawOverlaysTest, LaterDrawingCoversEarlier) {
  Scene s;
  s.Object(10, 10, 4, 0, 0x0000FF);  // objects lie over rects, whatever the order of adding
  s.Rect(8, 8, 4, 4, 0, 0x00FF00);
  s.Object(11, 10, 4, 0, 0xFF0000);
  s.Object(11, 10, 4, 0, 0x00FFFF);
  s.Draw();
  EXPECT_EQ(s.At(10, 10), 0x0000FFu);
  EXPECT_EQ(s.At(11, 10), 0x00FFFFu);
  EXPECT_EQ(s.At(9, 9), 0x00FF00u);
}

TEST(DrawOverlaysTest, HugeRectAtTheDeepestZoom) {
  // 32,768 x 32,768 samples of 256 x 256 pixels: only the frame's share is visited.
  Scene s(8, 512, 256);
  const int a = -s.originX, b = -s.originY;  // cell (0, 0)
  s.Rect(a, b, 32767, 32767, 0, 0xFF);
  s.Rect(a, b, 32767, 32767, 2, 0xFF00);
  s.Draw();
  // The origin cell is far right of and below cell (0, 0): the filled rect
  // covers the whole frame, its outline lies outside it.
  EXPECT_EQ(s.Count(0xFF), 512 * 256);
}

TEST(DrawOverlaysTest, MatchesThePlainRulesOnRandomScenes) {
  std::mt19937 rng(12345);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    const auto zoom = static_cast<std::int16_t>(uniform(-4, 4));
    const int width = uniform(0, 90), height = uniform(0, 70);
    SCOPED_TRACE(testing::Message() << "round " << round << " zoom " << zoom << " size " << width
                                    << "x" << height);
    Scene s(zoom, width, height);
    // Cells the frame spans, so that positions fall in, around and across it.
    const int across = zoom > 0 ? width / s.g.scaleFactor + 2 : (width + 1) * s.g.scaleFactor;
    const int down = zoom > 0 ? height / s.g.scaleFactor + 2 : (height + 1) * s.g.scaleFactor;
    for (int n = uniform(0, 4); n > 0; --n) {
      s.Rect(uniform(-across / 2, across * 3 / 2), uniform(-down / 2, down * 3 / 2),
             uniform(0, across * 2), uniform(0, down * 2), uniform(0, 3), uniform(0, 0xFFFFFF));
    }
    for (int n = uniform(0, 6); n > 0; --n) {
      s.Object(uniform(-across / 2, across * 3 / 2), uniform(-down / 2, down * 3 / 2),
               uniform(0, 7), uniform(0, 40), uniform(0, 0xFFFFFF));
    }
    if (uniform(0, 4) == 0) s.visible = {20, 20, 20, 40};
    std::vector<std::uint8_t> plain(s.bytes.size());
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = s.bytes[i] = static_cast<std::uint8_t>(rng());
    s.Draw();
    reference::DrawOverlaysPlain(plain, s.g, s.visible, s.rects, s.objects);
    ASSERT_EQ(s.bytes, plain);
  }
}

}  // namespace
}  // namespace orvane
