// A render request made by the control: its values judged before the
// control is asked, its steps in order, one kind for each failure.

#include "tools/render/render_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/testing/temp_dir.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"

namespace orvane::render {
namespace {

using ::orvane::testing::ClientBuilder;
using ::orvane::testing::MapFileBuilder;
using ::orvane::testing::StaticsBuilder;

// Map 2 whose files hold its first 60 block columns, every cell radar
// entry 1 (red) at height 7.
class RenderRequestTest : public ::testing::Test {
 protected:
  RenderRequestTest() {
    const std::uint32_t blocks = 60 * 200;
    m_client.Map("map2.mul", MapFileBuilder(blocks, {1, 7}))
        .Statics("staidx2.mul", "statics2.mul", StaticsBuilder(blocks))
        .RadarColours({0x0000, 0x7C00, 0x03E0});
  }

  Request Valid() {
    Request r;
    r.client = m_client.ClientDirectory();
    r.map = 2;
    r.center = Cell{40, 40};
    r.width = 32;
    r.height = 24;
    r.environment = &m_environment;
    return r;
  }

  ClientBuilder m_client;
  platform::testing::TestEnvironment m_environment;
};

TEST_F(RenderRequestTest, PaintsThePictureAndAnswersTheHeights) {
  Request r = Valid();
  r.heights = {{40, 40}, {41, 3}};
  r.markers = {{40, 40, 2, 3, 0x00FF00}};
  Rendering rendering;
  const Outcome outcome = Render(r, rendering);
  ASSERT_TRUE(outcome) << outcome.message;
  EXPECT_EQ(rendering.client, m_client.ClientDirectory());
  ASSERT_EQ(rendering.heights.size(), 2u);
  EXPECT_EQ(rendering.heights[0].cell, (Cell{40, 40}));
  EXPECT_EQ(rendering.heights[0].height, 7);
  EXPECT_EQ(rendering.picture.width, 32);
  EXPECT_EQ(rendering.picture.height, 24);
  ASSERT_EQ(rendering.picture.bgr.size(), 32u * 24 * 3);
  // A corner is the map's red; the marker is drawn in green.
  EXPECT_EQ(rendering.picture.bgr[0], 0x00);
  EXPECT_EQ(rendering.picture.bgr[2], 0xFF);
  int green = 0;
  for (std::size_t i = 0; i < rendering.picture.bgr.size(); i += 3) {
    const auto* p = &rendering.picture.bgr[i];
    green += p[0] == 0 && p[1] == 0xFF && p[2] == 0;
  }
  EXPECT_GT(green, 0);

  r.paint = false;
  ASSERT_TRUE(Render(r, rendering));
  EXPECT_TRUE(rendering.picture.bgr.empty());
  EXPECT_EQ(rendering.heights.size(), 2u);
}

// Each value out of its range is refused before a control is made.
TEST_F(RenderRequestTest, ValuesOutOfRangeAreBadRequests) {
  const struct {
    const char* what;
    void (*spoil)(Request&);
  } cases[] = {
      {"map", [](Request& r) { r.map = 4; }},
      {"zoom", [](Request& r) { r.zoom = 9; }},
      {"zoom", [](Request& r) { r.zoom = -5; }},
      {"centre", [](Request& r) { r.center = Cell{-1, 5}; }},
      {"centre", [](Request& r) { r.center = Cell{5, 32768}; }},
      {"size", [](Request& r) { r.width = 0; }},
      {"size", [](Request& r) { r.height = kMaxSide + 1; }},
      {"marker", [](Request& r) { r.markers = {{1, 2, 3, 32768, 0}}; }},
      {"marker", [](Request& r) { r.markers = {{1, 2, 3, 4, 1LL << 32}}; }},
      {"rectangle", [](Request& r) { r.rectangles = {{1, 2, 3, 4, -32769, 0}}; }},
      {"height", [](Request& r) { r.heights = {{0, 40000}}; }},
  };
  for (const auto& c : cases) {
    Request r = Valid();
    c.spoil(r);
    Rendering rendering;
    const Outcome outcome = Render(r, rendering);
    SCOPED_TRACE(outcome.message);
    EXPECT_EQ(outcome.kind, FailureKind::kBadRequest);
    EXPECT_EQ(outcome.exitCode(), 1);
    EXPECT_NE(outcome.message.find(c.what), std::string::npos);
    EXPECT_EQ(m_environment.opens(), 0u) << "no control was asked";
  }
  EXPECT_TRUE(Validate(Valid()));
}

// What the control itself rejects, and what it cannot read, each has its kind.
TEST_F(RenderRequestTest, TheControlsRefusalsHaveTheirKinds) {
  Rendering rendering;
  Request outside = Valid();
  outside.center = Cell{32000, 40};
  EXPECT_EQ(Render(outside, rendering).kind, FailureKind::kBadRequest);

  Request marker = Valid();
  marker.markers = {{40, 40, 300, 3, 0}};
  const Outcome rejected = Render(marker, rendering);
  EXPECT_EQ(rejected.kind, FailureKind::kBadRequest);
  EXPECT_NE(rejected.message.find("rejected marker 40,40,300,3,0"), std::string::npos);

  Request missing = Valid();
  m_client.Remove("map2.mul");
  const Outcome unread = Render(missing, rendering);
  EXPECT_EQ(unread.kind, FailureKind::kCannotRead);
  EXPECT_EQ(unread.exitCode(), 3);
  EXPECT_NE(unread.message.find("nothing was drawn of map 2: cannot open"), std::string::npos) << unread.message;
  EXPECT_TRUE(rendering.picture.bgr.empty());

  Request noClient = Valid();
  noClient.client.clear();  // and the test registry names none
  const Outcome none = Render(noClient, rendering);
  EXPECT_EQ(none.kind, FailureKind::kCannotRead);
  EXPECT_NE(none.message.find("no client is registered"), std::string::npos);
}

TEST_F(RenderRequestTest, ExecuteWritesThePictureOrSaysWhyNot) {
  ::orvane::testing::TempDir out;
  Request r = Valid();
  r.output = out.PathOf("map.png");
  Rendering rendering;
  ASSERT_TRUE(Execute(r, rendering));
  EXPECT_EQ(std::filesystem::file_size(out.path() / "map.png"), EncodePicture(rendering.picture, r.format).size());

  r.output = out.PathOf("no-such-folder/map.png");
  const Outcome failed = Execute(r, rendering);
  EXPECT_EQ(failed.kind, FailureKind::kCannotWrite);
  EXPECT_EQ(failed.exitCode(), 2);
  EXPECT_NE(failed.message.find("no-such-folder"), std::string::npos) << failed.message;
}

// A picture of a size that is not whole blocks is the top-left part of the
// control's in whole blocks: map to its last pixel, where a control of that
// very size leaves its frame's remainder unpainted.
TEST_F(RenderRequestTest, APictureOfAnySizeIsMapToItsEdges) {
  Request whole = Valid();
  whole.width = 40;
  whole.height = 32;
  Rendering big;
  ASSERT_TRUE(Render(whole, big));
  for (const auto& [width, height] : {std::pair{37, 29}, {33, 25}, {40, 32}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Request r = whole;
    r.width = width;
    r.height = height;
    Rendering rendering;
    ASSERT_TRUE(Render(r, rendering));
    ASSERT_EQ(rendering.picture.width, width);
    ASSERT_EQ(rendering.picture.height, height);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width * 3; ++x) {
        differing += rendering.picture.bgr[static_cast<std::size_t>(y * width * 3 + x)] !=
                     big.picture.bgr[static_cast<std::size_t>(y * 40 * 3 + x)];
      }
    }
    EXPECT_EQ(differing, 0);
    // The last pixel is the map's red.
    EXPECT_EQ(rendering.picture.bgr.back(), 0xFF);
  }
}

// All of map 2 with a pattern of blocks and markers near its corners.
class RegionTest : public ::testing::Test {
 protected:
  RegionTest() {
    MapFileBuilder map(288 * 200, {0, 0});
    for (std::uint32_t bx = 0; bx < 288; ++bx) {
      for (std::uint32_t by = 0; by < 200; ++by) {
        map.FillBlock(bx * 200 + by, MapCell{static_cast<std::uint16_t>(1 + (bx * 7 + by * 3) % 14), 0});
      }
    }
    std::vector<std::uint16_t> colours;
    for (std::uint16_t i = 0; i < 16; ++i) colours.push_back(static_cast<std::uint16_t>(i * 0x0842 + 0x0401 * (i & 1)));
    m_client.Map("map2.mul", map).Statics("staidx2.mul", "statics2.mul", StaticsBuilder(288 * 200)).RadarColours(colours);
  }
  Request At(int zoom) {
    Request r;
    r.client = m_client.ClientDirectory();
    r.map = 2;
    r.zoom = zoom;
    // The last one lies on the seam of the two tiles of zoom level 0.
    r.markers = {{3, 3, 2, 4, 0x00FF00}, {2300, 1597, 5, 4, 0xFF00FF}, {1200, 780, 1, 6, 0x0000FF},
                 {1150, 300, 2, 6, 0x00FFFF}};
    r.environment = &m_environment;
    return r;
  }
  Picture Whole(int zoom, const Region& region) {
    Picture picture;
    const Outcome outcome = RenderRegion(At(zoom), region, [&](const Picture& band) -> Outcome {
      if (picture.width == 0) picture.width = band.width;
      EXPECT_EQ(band.width, picture.width);
      EXPECT_LE(band.height, kTileSide);
      picture.height += band.height;
      picture.bgr.insert(picture.bgr.end(), band.bgr.begin(), band.bgr.end());
      return {};
    });
    EXPECT_TRUE(outcome) << outcome.message;
    return picture;
  }

  ClientBuilder m_client;
  platform::testing::TestEnvironment m_environment;
};

TEST_F(RegionTest, SnapsToTheBlocksAZoomLevelDraws) {
  EXPECT_EQ(WholeMap(2), (Region{0, 0, 2304, 1600}));
  EXPECT_EQ(WholeMap(4), Region{});
  EXPECT_EQ(SnapRegion(2, 0, {3, 9, 20, 17}), (Region{0, 8, 24, 24}));
  EXPECT_EQ(SnapRegion(2, -4, {3, 9, 20, 17}), (Region{0, 0, 32, 32}));
  EXPECT_EQ(SnapRegion(2, 1, {-50, -50, 5000, 5000}), WholeMap(2));
  EXPECT_EQ(SnapRegion(2, 1, {2304, 0, 2400, 10}), std::nullopt);
  EXPECT_EQ(SnapRegion(5, 1, {0, 0, 8, 8}), std::nullopt);
  EXPECT_EQ(RegionPixels(-2, WholeMap(2)), (Cell{576, 400}));
  EXPECT_EQ(RegionPixels(-4, WholeMap(2)), (Cell{144, 100}));
  EXPECT_EQ(RegionPixels(1, WholeMap(2)), (Cell{4608, 3200}));
}

// A region painted in tiles shows what one control over all of it shows.
TEST_F(RegionTest, TilesMakeThePictureOfOneControl) {
  for (const int zoom : {0, -2, -4}) {
    SCOPED_TRACE(zoom);
    const Picture tiled = Whole(zoom, WholeMap(2));
    const Cell size = RegionPixels(zoom, WholeMap(2));
    ASSERT_EQ(tiled.width, size.x);
    ASSERT_EQ(tiled.height, size.y);
    // One control of the map's size in pixels, its origin block at 0.
    Request one = At(zoom);
    one.width = static_cast<int>(size.x);
    one.height = static_cast<int>(size.y);
    const long long blocksAcross = zoom >= 0 ? (size.x + 7) / 8 * 8 / (8 << zoom) : ((size.x + 7) / 8 * 8 << -zoom) / 8;
    const long long blocksDown = zoom >= 0 ? (size.y + 7) / 8 * 8 / (8 << zoom) : ((size.y + 7) / 8 * 8 << -zoom) / 8;
    one.center = Cell{blocksAcross / 2 * 8, blocksDown / 2 * 8};
    Rendering rendering;
    ASSERT_TRUE(Render(one, rendering));
    EXPECT_TRUE(rendering.picture.bgr == tiled.bgr);
    // The corner alone, from a control placed off the corner so that its
    // centre stays on the map, is the same corner.
    const long long step = zoom == -4 ? 16 : 8;
    const Picture corner = Whole(zoom, {2304 - step, 1600 - step, 2304, 1600});
    ASSERT_FALSE(corner.bgr.empty());
    EXPECT_TRUE(std::equal(corner.bgr.end() - 3, corner.bgr.end(), tiled.bgr.end() - 3));
    // A part of the map ending 12 cells above a marker holds the marker's
    // top where its pixels reach that far (at zoom level -2, 24 cells), as
    // the whole map's picture does, although neither corner cell of the
    // marker lies in the part.
    const Picture upper = Whole(zoom, {0, 0, 2304, 768});
    ASSERT_EQ(upper.width, tiled.width);
    EXPECT_TRUE(std::equal(upper.bgr.begin(), upper.bgr.end(), tiled.bgr.begin()));
  }
  // At zoom 1 the map is 3 x 2 tiles; each cell is the 2 x 2 pixels of its
  // colour at zoom 0 (markers aside, which keep their size in pixels).
  const Picture small = Whole(0, WholeMap(2));
  const Picture large = Whole(1, WholeMap(2));
  ASSERT_EQ(large.width, 4608);
  ASSERT_EQ(large.height, 3200);
  int differing = 0;
  for (int y = 100; y < 3100; y += 7) {
    for (int x = 100; x < 4500; x += 5) {
      if (std::abs(x / 2 - 1200) < 20 && std::abs(y / 2 - 780) < 20) continue;
      if (std::abs(x / 2 - 1150) < 20 && std::abs(y / 2 - 300) < 20) continue;
      const auto* a = &large.bgr[(static_cast<std::size_t>(y) * 4608 + x) * 3];
      const auto* b = &small.bgr[(static_cast<std::size_t>(y / 2) * 2304 + x / 2) * 3];
      differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  }
  EXPECT_EQ(differing, 0);
}

// A region written as a PNG, and a band that stops the work.
TEST_F(RegionTest, ExecuteRegionWritesAPngOrStops) {
  ::orvane::testing::TempDir temp;
  Request r = At(-2);
  r.output = (temp.path() / "whole.png").u16string();
  int bands = 0;
  ASSERT_TRUE(ExecuteRegion(r, WholeMap(2), [&](const Picture&) -> Outcome {
    ++bands;
    return {};
  }));
  EXPECT_EQ(bands, 1);
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "whole.png"));
  Request stopped = At(1);
  stopped.output = (temp.path() / "stopped.png").u16string();
  const Outcome outcome = ExecuteRegion(stopped, WholeMap(2), [](const Picture&) -> Outcome {
    return {FailureKind::kCancelled, "cancelled"};
  });
  EXPECT_EQ(outcome.kind, FailureKind::kCancelled);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "stopped.png"));
}

TEST(ParseIntegerListTest, ReadsExactlyTheCountOfIntegers) {
  EXPECT_EQ(ParseIntegerList("1000,800", 2), (std::vector<long long>{1000, 800}));
  EXPECT_EQ(ParseIntegerList("-3,0x1F,7", 3), (std::vector<long long>{-3, 31, 7}));
  for (const char* bad : {"", "1", "1,2,3", "1,,2", "1,2,", ",1,2", "1,x", "1.5,2", "99999999999999999999,1"}) {
    EXPECT_EQ(ParseIntegerList(bad, 2), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace orvane::render
