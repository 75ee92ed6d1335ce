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

TEST(ParseIntegerListTest, ReadsExactlyTheCountOfIntegers) {
  EXPECT_EQ(ParseIntegerList("1000,800", 2), (std::vector<long long>{1000, 800}));
  EXPECT_EQ(ParseIntegerList("-3,0x1F,7", 3), (std::vector<long long>{-3, 31, 7}));
  for (const char* bad : {"", "1", "1,2,3", "1,,2", "1,2,", ",1,2", "1,x", "1.5,2", "99999999999999999999,1"}) {
    EXPECT_EQ(ParseIntegerList(bad, 2), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace orvane::render
