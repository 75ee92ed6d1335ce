// Map number 1 of a current client: its own map, static index and statics
// files where the client folder has them, each role by itself; the files of
// map number 0 otherwise, and a host's path as it stands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;
using testing::StaticsBuilder;

constexpr std::uint32_t kBlocks = 1024;

std::vector<std::uint8_t> Bytes(const SegmentedBytes& file) {
  std::vector<std::uint8_t> bytes;
  for (const FileSegment& s : file.segments()) {
    bytes.resize(s.offset, 0xEE);
    bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
  }
  return bytes;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// What each file holds: every cell of a map file has the altitude of its
// origin, each static index names its own block.
const MapFileBuilder kMapZero(kBlocks, {1, 10});
const MapFileBuilder kMapOne(kBlocks, {2, 21});
const MapFileBuilder kMapOnePacked(kBlocks, {3, 31});
const StaticsBuilder kStaticsZero = StaticsBuilder(kBlocks).Add(4, {0x100, 1, 1, 0, 0});
const StaticsBuilder kStaticsOne = StaticsBuilder(kBlocks).Add(5, {0x200, 2, 2, 0, 0});

enum Origin { kZero, kOwn, kOwnPacked };

struct Case {
  const char* name;
  bool map1, map1Packed, staidx1, statics1;
  const char* map1Name;  // how the client spells map 1's map file
  bool customSlotZero;   // a host has set slot 0 to map 0's file
  Origin map, staticIndex, statics;
};

TEST(MapOneFilesTest, EachRoleFromItsOwnFileWhenTheClientHasIt) {
  const Case cases[] = {
      {"older layout: all from map 0's files", false, false, false, false, "map1.mul", false, kZero, kZero, kZero},
      {"all three of its own", true, false, true, true, "map1.mul", false, kOwn, kOwn, kOwn},
      {"its own container", false, true, true, true, "map1.mul", false, kOwnPacked, kOwn, kOwn},
      {"the plain file before the container", true, true, true, true, "map1.mul", false, kOwn, kOwn, kOwn},
      {"names without regard to case", true, false, true, true, "MAP1.Mul", false, kOwn, kOwn, kOwn},
      {"only the map file", true, false, false, false, "map1.mul", false, kOwn, kZero, kZero},
      {"only the static index", false, false, true, false, "map1.mul", false, kZero, kOwn, kZero},
      {"only the statics", false, false, false, true, "map1.mul", false, kZero, kZero, kOwn},
      {"a host's slot 0 wins", true, true, true, true, "map1.mul", true, kZero, kOwn, kOwn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientBuilder client;
    client.Map("map0.mul", kMapZero).Statics("staidx0.mul", "statics0.mul", kStaticsZero);
    if (c.map1) client.Map(c.map1Name, kMapOne);
    if (c.map1Packed) client.File("map1LegacyMUL.uop", tools::PackMapFile(kMapOnePacked.bytes(), 1, {}));
    if (c.staidx1 || c.statics1) {
      // Written under other names, then only the ones the case has kept.
      client.Statics("staidx1.mul", "statics1.mul", kStaticsOne);
      if (!c.staidx1) client.Remove("staidx1.mul");
      if (!c.statics1) client.Remove("statics1.mul");
    }
    platform::testing::TestEnvironment environment;
    ClientFiles files(environment);
    files.SetClientPath(client.ClientDirectory());
    if (c.customSlotZero) {
      ASSERT_TRUE(files.SetCustomMulPath(0, client.PathOf("map0.mul")));
    }

    const MapFileBuilder* maps[] = {&kMapZero, &kMapOne, &kMapOnePacked};
    const StaticsBuilder* statics[] = {&kStaticsZero, &kStaticsOne, &kStaticsOne};
    std::optional<OpenedMapFileSet> one = files.OpenMapFileSet(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(Bytes(one->bytes().mapFile), maps[c.map]->bytes());
    EXPECT_EQ(Bytes(one->bytes().staticIndexFile), statics[c.staticIndex]->IndexBytes());
    EXPECT_EQ(Bytes(one->bytes().staticsFile), statics[c.statics]->DataBytes());
    one.reset();
    EXPECT_EQ(files.GetMapHeight(1, 2, 100), maps[c.map] == &kMapZero ? 10 : maps[c.map] == &kMapOne ? 21 : 31);
    // Map 0 reads its own files whatever map 1 has.
    std::optional<OpenedMapFileSet> zero = files.OpenMapFileSet(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(Bytes(zero->bytes().mapFile), kMapZero.bytes());
    EXPECT_EQ(Bytes(zero->bytes().staticIndexFile), kStaticsZero.IndexBytes());
    zero.reset();
    EXPECT_EQ(files.GetMapHeight(0, 2, 100), 10);
    // The slots read as they were.
    EXPECT_EQ(files.GetCustomMulPath(0), client.PathOf("map0.mul"));
  }
}

// Map 1's difference list and file apply over its own map file, and a map
// file it gains later is read from then on.
TEST(MapOneFilesTest, DifferencesApplyOverItsOwnMapFileAndNewFilesAreSeen) {
  ClientBuilder client;
  client.Map("map0.mul", kMapZero).Statics("staidx0.mul", "statics0.mul", kStaticsZero);
  client.DifferenceList("mapdifl1.mul", {0}).Map("mapdif1.mul", MapFileBuilder(1, {9, 99}));
  platform::testing::TestEnvironment environment;
  ClientFiles files(environment);
  files.SetClientPath(client.ClientDirectory());
  EXPECT_EQ(files.GetMapHeight(1, 1, 1), 99);    // block 0, patched
  EXPECT_EQ(files.GetMapHeight(1, 2, 100), 10);  // map 0's file
  client.Map("map1.mul", kMapOne);
  files.SetClientPath(client.ClientDirectory());
  EXPECT_EQ(files.GetMapHeight(1, 1, 1), 99);
  EXPECT_EQ(files.GetMapHeight(1, 2, 100), 21);
  EXPECT_EQ(files.GetMapHeight(0, 2, 100), 10);
}

}  // namespace
}  // namespace orvane
