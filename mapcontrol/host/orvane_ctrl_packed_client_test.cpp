// A current client, whose map file lies in a packed container, drawn and
// queried through the control exactly as the plain client of the same bytes.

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
using tools::PackOptions;
using testing::StaticsBuilder;

// Map 2 whole (288 x 200 blocks): blocks of varied tiles with one odd cell
// each, statics on some blocks, a patched block, sixteen radar colours.
constexpr std::uint32_t kBlocks = 288 * 200;

MapFileBuilder MapTwo(std::uint32_t lostFirst = 0, std::uint32_t lostEnd = 0) {
  MapFileBuilder map(kBlocks);
  std::mt19937 random(5);
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    const auto tile = static_cast<std::uint16_t>(1 + random() % 15);
    const auto altitude = static_cast<std::int8_t>(random() % 40);
    const auto cell = static_cast<int>(random() % 64);
    const auto oddTile = static_cast<std::uint16_t>(1 + random() % 15);
    // Tile 0 is black: a block filled with it looks like an absent one.
    if (b >= lostFirst && b < lostEnd) {
      map.FillBlock(b, {0, altitude});
      continue;
    }
    map.FillBlock(b, {tile, altitude});
    map.SetCell(b, cell, {oddTile, 90});
  }
  return map;
}

void WriteRest(ClientBuilder& client) {
  StaticsBuilder statics(kBlocks);
  for (std::uint32_t b = 0; b < kBlocks; b += 7) {
    statics.Add(b, {static_cast<std::uint16_t>(b % 16), static_cast<std::uint8_t>(b % 8), 3, 100, 0});
  }
  client.Statics("staidx2.mul", "statics2.mul", statics)
      .Map("mapdif2.mul", MapFileBuilder(1, {4, -20}))
      .DifferenceList("mapdifl2.mul", {125 * 200 + 100})
      .RadarColours(testing::SixteenRadarColours());
}

// Centres whose views take in block columns that straddle two chunks of
// 4,096 blocks (column 20 holds blocks 4000..4199), the map's corners, and
// the patched block.
constexpr int kCentres[][2] = {{20 * 8 + 4, 1000}, {164, 20}, {2300, 1598}, {1000, 800}};

TEST(PackedClientTest, DrawsAndAnswersHeightsAsThePlainClientAtEveryZoomLevel) {
  const MapFileBuilder map = MapTwo();
  ClientBuilder plain, packed, oddChunks;
  WriteRest(plain);
  WriteRest(packed);
  WriteRest(oddChunks);
  plain.Map("map2.mul", map);
  // Chunks of 4,096 blocks, shuffled, in table blocks of four.
  PackOptions options;
  options.tableCapacity = 4;
  packed.File("map2LegacyMUL.uop", tools::PackMapFile(map.bytes(), 2, options));
  // Chunks that end inside blocks, and zlib entries.
  options.chunkLength = 50000;
  options.zlib = true;
  oddChunks.File("Map2LegacyMUL.uop", tools::PackMapFile(map.bytes(), 2, options));

  auto reference = NewClientControl(plain, 2);
  for (const ClientBuilder* client : {&packed, &oddChunks}) {
    auto h = NewClientControl(*client, 2);
    for (int zoom = -4; zoom <= 8; ++zoom) {
      for (bool statics : {false, true}) {
        for (const auto& c : kCentres) {
          SCOPED_TRACE(::testing::Message() << "zoom " << zoom << (statics ? " statics" : "")
                                            << " centre " << c[0] << "," << c[1]);
          const std::vector<std::uint8_t> expected = PaintClient(*reference, zoom, statics, c[0], c[1]);
          ASSERT_EQ(PaintClient(*h, zoom, statics, c[0], c[1]), expected);
        }
      }
    }
    std::mt19937 random(9);
    for (int i = 0; i < 400; ++i) {
      const int x = static_cast<int>(random() % 2304), y = static_cast<int>(random() % 1600);
      ASSERT_EQ(ClientHeight(*h, x, y), ClientHeight(*reference, x, y)) << x << "," << y;
    }
    EXPECT_EQ(ClientHeight(*h, 125 * 8, 100 * 8), -20) << "the patched block";
  }
}

TEST(PackedClientTest, BlocksOfAMissingChunkAreAbsent) {
  // Chunk 5 (blocks 20480 to 24575) missing: those blocks are black, their
  // heights 0, and everything else as in the plain client.
  const MapFileBuilder map = MapTwo();
  std::vector<tools::PackedFileEntry> chunks = tools::MapFileChunks(map.bytes(), 2);
  chunks.erase(chunks.begin() + 5);
  ClientBuilder plain, packed;
  WriteRest(plain);
  WriteRest(packed);
  plain.Map("map2.mul", MapTwo(20480, 24576));
  packed.File("map2LegacyMUL.uop", tools::PackEntries(chunks));
  auto reference = NewClientControl(plain, 2);
  auto h = NewClientControl(packed, 2);
  for (int zoom = -4; zoom <= 8; ++zoom) {
    SCOPED_TRACE(zoom);
    const std::vector<std::uint8_t> got = PaintClient(*h, zoom, false, 20480 / 200 * 8, 800);
    const std::vector<std::uint8_t> expected = PaintClient(*reference, zoom, false, 20480 / 200 * 8, 800);
    ASSERT_EQ(got.size(), expected.size());
    // At zoom level -4 two blocks share pixel column 0 and row 0, where an
    // absent block lets the other show and a black one does not.
    int differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::size_t x = i / 3 % 200, y = i / 3 / 200;
      if (zoom == -4 && (x == 0 || y == 0)) continue;
      differing += got[i] != expected[i];
    }
    EXPECT_EQ(differing, 0);
  }
  EXPECT_EQ(ClientHeight(*h, 103 * 8, 0), 0);  // column 103: blocks 20600 to 20799
  EXPECT_NE(ClientHeight(*reference, 103 * 8, 0), 0);
  EXPECT_EQ(ClientHeight(*h, 24576 / 200 * 8 + 8, 0), ClientHeight(*reference, 24576 / 200 * 8 + 8, 0));
}

}  // namespace
}  // namespace orvane
