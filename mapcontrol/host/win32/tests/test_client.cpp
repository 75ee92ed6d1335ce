#include "mapcontrol/host/win32/tests/test_client.h"

namespace orvane::com_test {

void WriteTestClient(testing::ClientBuilder& client) {
  // Map 2 is 2304 x 1600 cells: 288 x 200 blocks.
  constexpr std::uint32_t kBlocksHigh = 200;
  constexpr std::uint32_t kBlocks = 288 * kBlocksHigh;
  testing::MapFileBuilder map(kBlocks, MapCell{0, 0});
  for (std::uint32_t bx = 125 - 24; bx <= 125 + 24; ++bx) {
    for (std::uint32_t by = 100 - 24; by <= 100 + 24; ++by) {
      const std::uint32_t block = bx * kBlocksHigh + by;
      map.FillBlock(block, MapCell{static_cast<std::uint16_t>(1 + (bx * 3 + by) % 14), 0});
      // One cell of each block stands out, so cell positions show too.
      map.SetCell(block, static_cast<int>((bx + by) % 64), MapCell{15, 0});
    }
  }
  client.Map("map2.mul", map);
  client.Statics("staidx2.mul", "statics2.mul", testing::StaticsBuilder(kBlocks));
  std::vector<std::uint16_t> colours;
  for (std::uint16_t i = 0; i < 16; ++i) {
    // 16-bit 5-5-5 colours, all different.
    colours.push_back(static_cast<std::uint16_t>(((i * 2) << 10) | ((31 - i * 2) << 5) | ((i * 7) % 32)));
  }
  client.RadarColours(colours);
}

}  // namespace orvane::com_test
