// Map number 1 of a current client, drawn and queried through the control:
// from its own files, exactly as the same data drawn as map number 0 of
// another client, and not as map number 0 of its own client.

#include <gtest/gtest.h>

#include <random>

#include "testing/client_builder.h"
#include "testing/painted_client.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::ClientHeight;
using testing::MapFileBuilder;
using testing::NewClientControl;
using testing::PaintClient;
using testing::StaticsBuilder;

// The first 48 block columns of maps 0 and 1 (512 blocks each); the rest
// of the map is absent and draws black.
constexpr std::uint32_t kBlocks = 48 * 512;

MapFileBuilder World(std::uint32_t seed) {
  MapFileBuilder map(kBlocks);
  std::mt19937 random(seed);
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    map.FillBlock(b, {static_cast<std::uint16_t>(1 + random() % 15), static_cast<std::int8_t>(random() % 60)});
    map.SetCell(b, static_cast<int>(random() % 64), {static_cast<std::uint16_t>(1 + random() % 15), 90});
  }
  return map;
}

StaticsBuilder Statics(std::uint32_t every) {
  StaticsBuilder statics(kBlocks);
  for (std::uint32_t b = 0; b < kBlocks; b += every) {
    statics.Add(b, {static_cast<std::uint16_t>(b % 16), static_cast<std::uint8_t>(b % 8), 3, 100, 0});
  }
  return statics;
}

TEST(MapOneClientTest, ACurrentClientsMapOneIsItsOwnWorld) {
  const MapFileBuilder zero = World(1), one = World(2);
  const StaticsBuilder zeroStatics = Statics(5), oneStatics = Statics(3);
  // The current layout: both maps in containers, each with its statics.
  ClientBuilder current;
  current.File("map0LegacyMUL.uop", tools::PackMapFile(zero.bytes(), 0, {}))
      .File("map1LegacyMUL.uop", tools::PackMapFile(one.bytes(), 1, {}))
      .Statics("staidx0.mul", "statics0.mul", zeroStatics)
      .Statics("staidx1.mul", "statics1.mul", oneStatics)
      .RadarColours(testing::SixteenRadarColours());
  // Map 1's data laid out as map 0 of another client.
  ClientBuilder asMapZero;
  asMapZero.File("map0LegacyMUL.uop", tools::PackMapFile(one.bytes(), 0, {}))
      .Statics("staidx0.mul", "statics0.mul", oneStatics)
      .RadarColours(testing::SixteenRadarColours());

  auto mapOne = NewClientControl(current, 1);
  auto mapZero = NewClientControl(current, 0);
  auto reference = NewClientControl(asMapZero, 0);
  for (int zoom : {-3, 0, 2}) {
    for (const auto& c : {std::array{200, 300}, std::array{8, 4000}, std::array{380, 2048}}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " centre " << c[0] << "," << c[1]);
      const std::vector<std::uint8_t> expected = PaintClient(*reference, zoom, true, c[0], c[1]);
      EXPECT_EQ(PaintClient(*mapOne, zoom, true, c[0], c[1]), expected);
      EXPECT_NE(PaintClient(*mapZero, zoom, true, c[0], c[1]), expected);
    }
  }
  std::mt19937 random(4);
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    const int x = static_cast<int>(random() % 384), y = static_cast<int>(random() % 4096);
    SCOPED_TRACE(::testing::Message() << "cell " << x << "," << y);
    EXPECT_EQ(ClientHeight(*mapOne, x, y), ClientHeight(*reference, x, y));
    differing += ClientHeight(*mapOne, x, y) != ClientHeight(*mapZero, x, y);
  }
  EXPECT_GT(differing, 150);
}

}  // namespace
}  // namespace orvane
