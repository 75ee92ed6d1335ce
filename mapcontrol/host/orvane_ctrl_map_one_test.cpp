// Map number 1 of a current client, drawn and queried through the control:
// from its own files, exactly as the same data drawn as map number 0 of
// another client, and not as map number 0 of its own client.

#include <gtest/gtest.h>

#include <random>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/client_builder.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;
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

std::vector<std::uint16_t> Colours() {
  std::vector<std::uint16_t> colours(0x4000 + 16, 0);
  for (std::uint16_t i = 1; i < 16; ++i) {
    colours[i] = static_cast<std::uint16_t>(((i * 2) << 10) | ((31 - i * 2) << 5) | ((i * 7) % 32));
    colours[0x4000 + i] = static_cast<std::uint16_t>(0x7FFF - colours[i]);
  }
  return colours;
}

std::unique_ptr<HeadlessContainer> NewControl(const ClientBuilder& client, int map) {
  auto h = std::make_unique<HeadlessContainer>(std::make_unique<COrvaneCtrl>(), 200, 150);
  EXPECT_EQ(h->Call(u"SetClientPath", {Variant::Str(client.ClientDirectory())}), kS_OK);
  EXPECT_EQ(h->Put(u"MapFile", Variant::I2(static_cast<std::int16_t>(map))), kS_OK);
  return h;
}

std::vector<std::uint8_t> Paint(HeadlessContainer& h, int zoom, int x, int y) {
  h.Put(u"ZoomLevel", Variant::I2(static_cast<std::int16_t>(zoom)));
  h.Put(u"DrawStatics", Variant::Bool(true));
  h.Call(u"SetCenter", {Variant::I2(static_cast<std::int16_t>(x)), Variant::I2(static_cast<std::int16_t>(y))});
  platform::MemoryDeviceContext dc(200, 150, 0x123456);
  h.Paint(dc);
  EXPECT_EQ(dc.blitCount(), 1);
  return dc.bgr();
}

std::int16_t Height(HeadlessContainer& h, int x, int y) {
  Variant result;
  EXPECT_EQ(h.Call(u"GetMapHeight", {Variant::I2(static_cast<std::int16_t>(x)),
                                      Variant::I2(static_cast<std::int16_t>(y))},
                   &result),
            kS_OK);
  return result.GetI2();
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
      .RadarColours(Colours());
  // Map 1's data laid out as map 0 of another client.
  ClientBuilder asMapZero;
  asMapZero.File("map0LegacyMUL.uop", tools::PackMapFile(one.bytes(), 0, {}))
      .Statics("staidx0.mul", "statics0.mul", oneStatics)
      .RadarColours(Colours());

  auto mapOne = NewControl(current, 1);
  auto mapZero = NewControl(current, 0);
  auto reference = NewControl(asMapZero, 0);
  for (int zoom : {-3, 0, 2}) {
    for (const auto& c : {std::array{200, 300}, std::array{8, 4000}, std::array{380, 2048}}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " centre " << c[0] << "," << c[1]);
      const std::vector<std::uint8_t> expected = Paint(*reference, zoom, c[0], c[1]);
      EXPECT_EQ(Paint(*mapOne, zoom, c[0], c[1]), expected);
      EXPECT_NE(Paint(*mapZero, zoom, c[0], c[1]), expected);
    }
  }
  std::mt19937 random(4);
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    const int x = static_cast<int>(random() % 384), y = static_cast<int>(random() % 4096);
    SCOPED_TRACE(::testing::Message() << "cell " << x << "," << y);
    EXPECT_EQ(Height(*mapOne, x, y), Height(*reference, x, y));
    differing += Height(*mapOne, x, y) != Height(*mapZero, x, y);
  }
  EXPECT_GT(differing, 150);
}

}  // namespace
}  // namespace orvane
