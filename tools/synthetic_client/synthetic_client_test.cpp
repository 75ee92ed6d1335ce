/*
 * Checks a generated client on disk against the SyntheticClient that describes it in memory. The
 * first test obtains the files, either shared ones or ones it writes itself, compares their sizes,
 * and then reads heights back through ClientFiles and compares them with EffectiveCell. That
 * comparison holds only if the SyntheticClient is built with the seed the files were written with.
 * The second test needs no files and compares generators with equal and different seeds.
 */
#include "tools/synthetic_client/synthetic_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "base/testing/temp_dir.h"
#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/testing/test_environment.h"

namespace orvane::tools {
namespace {

// The full-size client of the build tree's tests (ORVANE_FULL_CLIENT, written
// by orvane-mkclient with the seed ORVANE_FULL_CLIENT_SEED) where there is
// one; otherwise (the Windows builds, which have no orvane-mkclient) one
// written here, with its progress checked: into ORVANE_FULL_CLIENT_OUT, for
// the build tree's other tests, when that is given.
TEST(SyntheticClientTest, FullClientHasCompleteFilesAndTheGeneratedHeights) {
  testing::TempDir temp;
  const char* shared = std::getenv("ORVANE_FULL_CLIENT");
  const char* sharedSeed = std::getenv("ORVANE_FULL_CLIENT_SEED");
  const char* out = std::getenv("ORVANE_FULL_CLIENT_OUT");
  // Both variables are needed: without the seed there is nothing to compare the shared files with,
  // so a directory alone falls back to writing a client here.
  const bool written = shared != nullptr && sharedSeed != nullptr;
  const std::filesystem::path dir = written ? std::filesystem::path(shared)
                                    : out != nullptr ? std::filesystem::path(out)
                                                     : temp.path();
  const SyntheticClient client(written ? static_cast<std::uint32_t>(std::stoul(sharedSeed)) : 7);
  if (!written) {
    double lastFraction = 0;
    // The callback checks that progress never runs backwards; equal fractions in a row are
    // allowed. The check after the call wants the last report to be exactly 1.0.
    ASSERT_TRUE(client.Write(dir, [&](std::string_view, double fraction) {
      EXPECT_GE(fraction, lastFraction);
      lastFraction = fraction;
    }));
    EXPECT_EQ(lastFraction, 1.0);
  }

  // The map and index sizes follow from the blocks of 8 x 8 cells. Map 0 has 7168 x 4096 cells, so
  // 458752 blocks; at 196 bytes each that is 89915392, and at 12 bytes per index entry 5505024.
  struct Size {
    const char* name;
    std::uintmax_t bytes;
  } sizes[] = {{"map0.mul", 89915392}, {"staidx0.mul", 5505024}, {"map2.mul", 11289600},
               {"staidx2.mul", 691200}, {"map3.mul", 16056320}, {"staidx3.mul", 983040},
               {"radarcol.mul", 131072}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(std::filesystem::file_size(dir / s.name), s.bytes);
  }
  for (int map = 0; map < kMapCount; ++map) {
    SCOPED_TRACE(map);
    const std::string n = std::to_string(map) + ".mul";
    const std::uintmax_t listed = client.MapDifferenceBlocks(map).size();
    EXPECT_GT(listed, 1u);
    // The three files run in parallel, one record per listed block: a 4-byte entry here, then a
    // map block and a static index entry. A block listed twice therefore counts twice in all of
    // them.
    EXPECT_EQ(std::filesystem::file_size(dir / ("mapdifl" + n)), 4 * listed);
    EXPECT_EQ(std::filesystem::file_size(dir / ("mapdif" + n)), kMapBlockSize * listed);
    EXPECT_EQ(std::filesystem::file_size(dir / ("stadifi" + n)), kStaticIndexEntrySize * listed);
    // For map 1 this looks at statics0.mul again instead of a file numbered 1.
    EXPECT_GT(std::filesystem::file_size(dir / ("statics" + (map == 1 ? std::string("0.mul") : n))), 0u);
  }

  platform::testing::TestEnvironment environment;  // no client registered
  ClientFiles files(environment);
  // Appending an empty name leaves the path with a separator at its end.
  files.SetClientPath((dir / "").u16string());
  // A fixed seed picks the same cells in every run, so a failure can be repeated.
  std::mt19937 random(3);
  for (int map = 0; map < kMapCount; ++map) {
    const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 2000; ++i) {
      cells.emplace_back(static_cast<int>(random() % set.width), static_cast<int>(random() % set.height));
    }
    // Every patched block, the one listed twice first of all.
    for (std::uint32_t b : client.MapDifferenceBlocks(map)) {
      // Blocks are numbered down each column first. With 512 blocks down, block 1000 is column 1,
      // row 488, so its first cell is (8, 3904).
      const int x = static_cast<int>(b / static_cast<std::uint32_t>(set.blocksDown())) * 8;
      const int y = static_cast<int>(b % static_cast<std::uint32_t>(set.blocksDown())) * 8;
      // The block number also picks the cell within the block, so that different blocks are probed
      // at different places: block 1000 adds (0, 5).
      cells.emplace_back(x + static_cast<int>(b % 8), y + static_cast<int>(b / 8 % 8));
    }
    // Guards against an empty success: if no probed cell had a patched height unlike its base
    // height, the comparisons would also pass with the patches ignored.
    bool patchedDiffers = false;
    for (const auto& [x, y] : cells) {
      const MapCell expected = client.EffectiveCell(map, x, y);
      ASSERT_EQ(files.GetMapHeight(map, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
                expected.altitude)
          << "map " << map << " (" << x << ", " << y << ")";
      patchedDiffers = patchedDiffers || expected.altitude != client.BaseCell(map, x, y).altitude;
    }
    EXPECT_TRUE(patchedDiffers) << map;
  }
}

// The strides 13 and 29 spread the 500 samples over map 0, and the remainders keep them on it.
// Equal seeds must agree at every sample, while another seed needs to differ in just one altitude,
// since two worlds may share some heights by chance.
TEST(SyntheticClientTest, SameSeedSameWorld) {
  const SyntheticClient a(11), b(11), c(12);
  int differ = 0;
  for (int i = 0; i < 500; ++i) {
    const int x = i * 13 % 7168, y = i * 29 % 4096;
    EXPECT_EQ(a.EffectiveCell(0, x, y).tileId, b.EffectiveCell(0, x, y).tileId);
    EXPECT_EQ(a.EffectiveCell(0, x, y).altitude, b.EffectiveCell(0, x, y).altitude);
    differ += a.BaseCell(0, x, y).altitude != c.BaseCell(0, x, y).altitude;
  }
  EXPECT_GT(differ, 0);
}

}  // namespace
}  // namespace orvane::tools
