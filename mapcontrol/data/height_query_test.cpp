/*
 * Checks terrain altitudes read through ClientFiles against client files written by each test. A
 * test writes its files, calls Build to load the table and the difference lists, and then asks for
 * heights. Map data is read at each query, so a map or difference file changed after Build counts
 * at the next call, while the lists stay as Build loaded them.
 */
#include "mapcontrol/data/client_files.h"

#include <gtest/gtest.h>

#include "mapcontrol/platform/testing/test_environment.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;

class HeightQueryTest : public ::testing::Test {
 protected:
  // Reads the table and the lists from the client as it now stands.
  void Build() {
    // A new ClientFiles starts without custom paths, so the slots follow the test's client
    // directory.
    files = std::make_unique<ClientFiles>(environment);
    files->SetClientPath(client.ClientDirectory());
  }
  std::int16_t Height(int mapNumber, std::int16_t x, std::int16_t y) {
    return files->GetMapHeight(mapNumber, x, y);
  }

  ClientBuilder client;
  platform::testing::TestEnvironment environment;  // no client registered
  std::unique_ptr<ClientFiles> files;
};

TEST_F(HeightQueryTest, ReadsTheCellsAltitudeByteOfItsBlock) {
  // 513 records are the fewest that include block 512, the first block of the second column.
  std::vector<std::uint8_t> map0(513 * kMapBlockSize, 0);
  map0[100433] = 0xF6;  // record 512, byte 81: cell (9, 3) of map 0
  client.File("map0.mul", map0);
  std::vector<std::uint8_t> map2(2407 * kMapBlockSize, 0);
  // Block 12 * 200 + 6 = 2406 starts at byte 471576; cell 2 * 8 + 4 = 20 has its altitude at byte
  // 6 + 3 * 20 = 66 of it.
  map2[471642] = 42;  // cell (100, 50) of map 2
  client.File("map2.mul", map2);
  Build();
  // The byte 0xF6 is 246 unsigned and must be read as signed: 246 - 256 = -10.
  EXPECT_EQ(Height(0, 9, 3), -10);
  EXPECT_EQ(Height(0, 10, 3), 0);
  EXPECT_EQ(Height(2, 100, 50), 42);
  EXPECT_EQ(Height(2, 101, 50), 0);
}

TEST_F(HeightQueryTest, PatchedBlockReadsOnlyTheDifferenceFile) {
  std::vector<std::uint8_t> dif(3 * kMapBlockSize, 0);
  // Cell (9, 3) is cell 3 * 8 + 1 = 25 of its block; the altitude of cell 0 is at byte 6 and each
  // cell takes 3 bytes.
  dif[392 + 6 + 3 * 25] = 77;  // record 2: bytes 392 to 587
  client.File("mapdif0.mul", dif);
  client.DifferenceList("mapdifl0.mul", {100, 200, 512});  // block 512 at position 2
  client.Map("map0.mul", MapFileBuilder(1024, {1, 33}));
  client.Map("mapdif1.mul", MapFileBuilder(1, {1, -60}));
  client.DifferenceList("mapdifl1.mul", {0});
  Build();

  // Maps 0 and 1 share the map file and differ only in their patches.
  struct Case {
    // For map 0, (9, 3) lies in patched block 512 and (8, 8) in block 513, which is not patched.
    // For map 1 the patched block is 0, whose corners are (0, 0) and (7, 7).
    int mapNumber;
    std::int16_t x, y, height;
  } cases[] = {{0, 9, 3, 77}, {0, 0, 0, 33}, {0, 8, 8, 33}, {1, 9, 3, 33}, {1, 0, 0, -60}, {1, 7, 7, -60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "map " << c.mapNumber << " (" << c.x << ", " << c.y << ")");
    EXPECT_EQ(Height(c.mapNumber, c.x, c.y), c.height);
  }

  // The list in memory still names block 512, so the query goes to the missing file and gives 0,
  // not the 33 of the map file.
  client.Remove("mapdif0.mul");
  EXPECT_EQ(Height(0, 9, 3), 0) << "the map file is not read instead";
  EXPECT_EQ(Height(0, 0, 0), 33);
}

TEST_F(HeightQueryTest, MissingOrShortFilesGiveZero) {
  client.Map("map0.mul", MapFileBuilder(513, {1, 50}));
  client.Map("mapdif0.mul", MapFileBuilder(1, {1, 20}));
  // Block 1 has position 0 and block 2 position 1, but the difference file holds a single record.
  client.DifferenceList("mapdifl0.mul", {1, 2});  // block 2 at a record the file lacks
  Build();
  EXPECT_EQ(Height(0, 9, 3), 50);
  EXPECT_EQ(Height(0, 0, 8), 20);
  EXPECT_EQ(Height(0, 0, 16), 0);
  EXPECT_EQ(Height(0, 16, 0), 0) << "block 1024 lies beyond the map file";

  std::vector<std::uint8_t> cut = MapFileBuilder(513, {1, 50}).bytes();
  // The altitude of cell (9, 3) at byte 81 is still in the file, yet a block that is not whole
  // must give 0.
  cut.resize(cut.size() - 1);
  client.File("map0.mul", cut);
  EXPECT_EQ(Height(0, 9, 3), 0) << "block 512 lacks its last byte";
  EXPECT_EQ(Height(0, 0, 0), 50);

  client.Remove("map0.mul");
  EXPECT_EQ(Height(0, 0, 0), 0);
  EXPECT_EQ(Height(0, 0, 8), 20) << "patched blocks still come from the difference file";
}

TEST_F(HeightQueryTest, OneOpenPerCallAndNoneOutsideTheMap) {
  client.Map("map0.mul", MapFileBuilder(4, {1, 9}));
  Build();
  // Taken after Build, so that files opened while loading do not count.
  const std::uint64_t before = environment.opens();
  EXPECT_EQ(Height(0, 0, 0), 9);
  EXPECT_EQ(Height(0, 0, 0), 9);
  // The same cell asked twice costs two opens, which shows that nothing is cached.
  EXPECT_EQ(environment.opens(), before + 2);

  // Most cells lie just past an edge, such as x = 7168 on a map 7168 cells wide; the map numbers
  // -1 and 4 lie just outside 0 to 3.
  struct Case {
    int mapNumber;
    std::int16_t x, y;
  } outside[] = {{0, -1, 0},   {0, 0, -1},   {0, 7168, 0},  {0, 0, 4096}, {1, -32768, 0},
                 {2, 2304, 0}, {2, 0, 1600}, {3, 2560, 0},  {3, 0, 2048}, {-1, 0, 0},
                 {4, 0, 0},    {0, 32767, 32767}};
  for (const Case& c : outside) {
    SCOPED_TRACE(::testing::Message() << "map " << c.mapNumber << " (" << c.x << ", " << c.y << ")");
    EXPECT_EQ(Height(c.mapNumber, c.x, c.y), 0);
  }
  EXPECT_EQ(environment.opens(), before + 2);
}

TEST_F(HeightQueryTest, ReadsAMapFileHeldOpenForWriting) {
  client.Map("map0.mul", MapFileBuilder(4, {1, 12}));
  Build();
  platform::testing::SharedWriter writer((client.directory() / "map0.mul").u16string());
  ASSERT_TRUE(writer.is_open());
  // An open that refused to share the file with a writer would fail on Windows and give 0 here.
  EXPECT_EQ(Height(0, 3, 3), 12);
}

TEST_F(HeightQueryTest, CustomPathTakesEffectAtTheNextCall) {
  client.Map("map0.mul", MapFileBuilder(4, {1, 12}));
  client.Map("elsewhere.mul", MapFileBuilder(4, {1, -7}));
  Build();
  // This client has no map 1 file of its own, so map 1 reads slot 0, and setting that slot changes
  // its height without another Build.
  EXPECT_EQ(Height(1, 0, 0), 12);
  ASSERT_TRUE(files->SetCustomMulPath(0, client.PathOf("elsewhere.mul")));
  EXPECT_EQ(Height(1, 0, 0), -7);
}

}  // namespace
}  // namespace orvane
