#pragma once
// A control on a client directory, as the tests that compare two clients
// through the control use it: a headless container of 200 x 150 pixels,
// painted with statics on or off at a zoom level and centre, and asked for
// heights; and sixteen radar colours for the clients they build.
//
//   auto h = orvane::testing::NewClientControl(client, 2);
//   EXPECT_EQ(orvane::testing::PaintClient(*h, 0, true, 1000, 800), expected);

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/client_builder.h"

namespace orvane::testing {

// Radar colours for tiles 1 to 15 and items 1 to 15, each its own and the
// items' unlike the tiles'; every other entry black.
inline std::vector<std::uint16_t> SixteenRadarColours() {
  std::vector<std::uint16_t> colours(0x4000 + 16, 0);
  for (std::uint16_t i = 1; i < 16; ++i) {
    colours[i] = static_cast<std::uint16_t>(((i * 2) << 10) | ((31 - i * 2) << 5) | ((i * 7) % 32));
    colours[0x4000 + i] = static_cast<std::uint16_t>(0x7FFF - colours[i]);
  }
  return colours;
}

// A control showing map `map` of `client`.
inline std::unique_ptr<HeadlessContainer> NewClientControl(const ClientBuilder& client, int map) {
  auto h = std::make_unique<HeadlessContainer>(std::make_unique<COrvaneCtrl>(), 200, 150);
  EXPECT_EQ(h->Call(u"SetClientPath", {Variant::Str(client.ClientDirectory())}), kS_OK);
  EXPECT_EQ(h->Put(u"MapFile", Variant::I2(static_cast<std::int16_t>(map))), kS_OK);
  return h;
}

// The frame of one paint (blue, green, red) of the view at `zoom` around (x, y).
inline std::vector<std::uint8_t> PaintClient(HeadlessContainer& h, int zoom, bool statics, int x, int y) {
  h.Put(u"ZoomLevel", Variant::I2(static_cast<std::int16_t>(zoom)));
  h.Put(u"DrawStatics", Variant::Bool(statics));
  h.Call(u"SetCenter", {Variant::I2(static_cast<std::int16_t>(x)), Variant::I2(static_cast<std::int16_t>(y))});
  platform::MemoryDeviceContext dc(200, 150, 0x123456);
  h.Paint(dc);
  EXPECT_EQ(dc.blitCount(), 1);
  return dc.bgr();
}

// What GetMapHeight answers for cell (x, y).
inline std::int16_t ClientHeight(HeadlessContainer& h, int x, int y) {
  Variant result;
  EXPECT_EQ(h.Call(u"GetMapHeight", {Variant::I2(static_cast<std::int16_t>(x)),
                                      Variant::I2(static_cast<std::int16_t>(y))},
                   &result),
            kS_OK);
  return result.GetI2();
}

}  // namespace orvane::testing
