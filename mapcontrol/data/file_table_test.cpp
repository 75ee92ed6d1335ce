/*
 * Checks which path each file table slot yields, and that changes to slots or to the client
 * directory reach the data loaded from them. Tests of paths alone use a bare FileTable; tests of
 * loaded lists and colours write a small client with ClientBuilder and open it through
 * ClientFiles. The list files are filled with their own slot numbers, so a list read from the
 * wrong slot shows at once. References to the lists are taken once and read again after later
 * changes, so the tests also need ClientFiles to refill its lists in place.
 */
#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/client_files.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "mapcontrol/platform/text.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;

// The client's files of `clientDirectory`, with no client registered.
std::unique_ptr<ClientFiles> FilesOf(const std::u16string& clientDirectory) {
  // Static because the returned ClientFiles goes on using the environment after this function has
  // ended; the tests that call FilesOf share it.
  static platform::testing::TestEnvironment none;
  auto files = std::make_unique<ClientFiles>(none);
  files->SetClientPath(clientDirectory);
  return files;
}

TEST(FileTableTest, DefaultsFollowTheClientDirectory) {
  struct Case {
    int index;
    std::u16string name;
  } cases[] = {
      {0, u"map0.mul"},      {2, u"statics0.mul"},  {18, u"light.mul"},    {19, u""},
      {29, u""},             {30, u"tiledata.mul"}, {35, u"radarcol.mul"}, {37, u"map2.mul"},
      {41, u"anim2.idx"},    {42, u""},             {48, u"map3.mul"},     {52, u""},
      {53, u"mapdif3.mul"},  {57, u"stadifl3.mul"}, {63, u""},             {64, u"mapdif0.mul"},
      {69, u"mapdifl2.mul"}, {77, u"stadifl1.mul"}, {78, u"stadifl2.mul"},
  };
  // The empty directory covers the case where a path is the bare default name.
  for (const std::u16string dir : {u"C:\\Game\\", u""}) {
    const FileTable table(dir);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.index);
      // A slot without a default name stays wholly empty: slot 19 gives "" and not "C:\Game\",
      // which would name the directory itself.
      EXPECT_EQ(table.Path(c.index), c.name.empty() ? u"" : dir + c.name);
    }
  }
  // 53 client files plus the statics difference list of map 2.
  int named = 0;
  for (int i = 0; i < kFileTableSize; ++i) named += DefaultFileName(i).empty() ? 0 : 1;
  EXPECT_EQ(named, 54);
}

// Writes the eight list files, each naming its own slot number as a block.
void WriteListsNamingTheirSlots(ClientBuilder& client, std::uint32_t extra = 0) {
  // `extra` tells two clients apart: slot 67 holds block 67 by default and block 1067 with an
  // extra of 1000.
  for (const MapFileSet& set : kMapFileSets) {
    for (int slot : {set.mapDifferenceListFile, set.staticsDifferenceListFile}) {
      client.DifferenceList(base::Utf16ToUtf8(DefaultFileName(slot)),
                            {static_cast<std::uint32_t>(slot) + extra});
    }
  }
}

TEST(FileTableTest, BuildLoadsTheEightListsFromTheirSlots) {
  ClientBuilder client;
  WriteListsNamingTheirSlots(client);
  auto files = FilesOf(client.ClientDirectory());
  const DifferenceLists& lists = files->differenceLists();
  for (int n = 0; n < kMapCount; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(lists.map[n].size(), 1u);
    // The eight list slots have different numbers, so this value proves which file the list came
    // from: for map 0 it must be 67, for map 3 it must be 54.
    EXPECT_EQ(lists.map[n][0].blockNumber, static_cast<std::uint32_t>(kMapFileSets[n].mapDifferenceListFile));
    ASSERT_EQ(lists.statics[n].size(), 1u);
    EXPECT_EQ(lists.statics[n][0].blockNumber,
              static_cast<std::uint32_t>(kMapFileSets[n].staticsDifferenceListFile));
  }

  // Missing list files give empty lists.
  client.Remove("mapdifl1.mul").Remove("stadifl3.mul");
  // The lists are held in memory, so the removed files show after a reload; `lists` refers to the
  // same object before and after it.
  files->Reload();
  EXPECT_TRUE(lists.map[1].empty());
  EXPECT_TRUE(lists.statics[3].empty());
  EXPECT_EQ(lists.map[0].size(), 1u);
}

TEST(FileTableTest, HostFileIndexes) {
  // The cases sit on both sides of the reserved range 19 to 29 and of the ends 0 and 78, and add
  // the extremes of the 16-bit index. Slot 42 has no default name and is still accepted.
  struct Case {
    std::int16_t index;
    bool accepted;
  } cases[] = {{0, true},   {18, true},   {19, false}, {24, false}, {29, false}, {30, true},
               {42, true},  {78, true},   {-1, false}, {79, false}, {-32768, false}, {32767, false}};
  FileTable table(u"C:\\Game\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(table.SetCustomMulPath(c.index, u"D:\\custom.mul"), c.accepted);
    // A refused index reads as empty even where the table has a slot for it, such as 24.
    EXPECT_EQ(table.GetCustomMulPath(c.index), c.accepted ? u"D:\\custom.mul" : u"");
  }
}

TEST(FileTableTest, CustomPathsAreStoredUnchanged) {
  FileTable table(u"C:\\Game\\");
  EXPECT_EQ(table.GetCustomMulPath(42), u"") << "an empty slot, not a refusal";
  // A relative path gets no client directory in front, unlike a default name.
  EXPECT_TRUE(table.SetCustomMulPath(42, u"relative.mul"));
  EXPECT_EQ(table.Path(42), u"relative.mul");
  EXPECT_EQ(table.GetCustomMulPath(0), u"C:\\Game\\map0.mul");
  // The refusal must leave the default path of slot 0 in place, not clear it.
  EXPECT_FALSE(table.SetCustomMulPath(0, u""));
  EXPECT_EQ(table.GetCustomMulPath(0), u"C:\\Game\\map0.mul");
}

TEST(FileTableTest, SettingAListSlotReloadsItsList) {
  ClientBuilder client;
  WriteListsNamingTheirSlots(client);
  // The blocks are deliberately out of ascending order, so that a position can be told from a
  // sorted rank.
  client.DifferenceList("other.mul", {500, 400});
  auto files = FilesOf(client.ClientDirectory());
  const DifferenceLists& lists = files->differenceLists();
  // The list of map 3 comes from slot 54, which this test never sets, so its block number must be
  // unchanged at the end.
  const std::uint32_t map3Before = lists.map[3][0].blockNumber;
  auto SetCustomMulPath = [&](std::int16_t index, const std::u16string& path) {
    return files->SetCustomMulPath(index, path);
  };

  // A refused path must not touch the loaded list either: slot 67 still gives its one block, 67.
  EXPECT_FALSE(SetCustomMulPath(67, u""));
  ASSERT_EQ(lists.map[0].size(), 1u);
  EXPECT_EQ(lists.map[0][0].blockNumber, 67u);

  EXPECT_TRUE(SetCustomMulPath(67, client.PathOf("other.mul")));
  ASSERT_EQ(lists.map[0].size(), 2u);
  // Block 400 is second in the file and so has position 1. Positions must follow file order
  // because they are the record numbers in the difference file.
  EXPECT_EQ(FindDifferencePosition(lists.map[0], 400), 1);
  // The new list replaces the old one and is not merged with it, so block 67 is no longer found.
  EXPECT_EQ(FindDifferencePosition(lists.map[0], 67), -1);

  // The path is accepted although no such file exists; the list then becomes empty and does not
  // keep the blocks 500 and 400.
  EXPECT_TRUE(SetCustomMulPath(67, client.PathOf("missing.mul")));
  EXPECT_TRUE(lists.map[0].empty());

  // Slot 78 feeds the statics list of map 2; a difference file's own slot
  // and the radar colour slot reload nothing.
  EXPECT_TRUE(SetCustomMulPath(78, client.PathOf("other.mul")));
  EXPECT_EQ(lists.statics[2].size(), 2u);
  // Slots 64 and 73 are the map and static index difference files of map 0, and 35 is the radar
  // colour file. Had one of them been taken for a list slot, a list would now hold the two blocks
  // of other.mul.
  for (std::int16_t slot : {64, 73, 35}) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(SetCustomMulPath(slot, client.PathOf("other.mul")));
    EXPECT_EQ(lists.map[1].size(), 1u);
    EXPECT_EQ(lists.statics[0].size(), 1u);
  }
  EXPECT_EQ(lists.map[3][0].blockNumber, map3Before);
}

TEST(FileTableTest, NormalisesAClientDirectory) {
  // The separator comes from the platform, so the expected values hold wherever the test runs.
  // Either kind of slash at the end counts as present, and the empty path stays empty.
  const std::u16string sep(1, platform::PathSeparator());
  struct Case {
    std::u16string in, out;
  } cases[] = {{u"", u""}, {u"C:\\Game\\", u"C:\\Game\\"}, {u"/srv/uo/", u"/srv/uo/"},
               {u"C:\\Game", u"C:\\Game" + sep}, {u"uo", u"uo" + sep}};
  for (const Case& c : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(c.in));
    EXPECT_EQ(NormaliseClientDirectory(c.in), c.out);
  }
}

TEST(FileTableTest, SetClientPathTakesEffect) {
  ClientBuilder first;
  ClientBuilder second;
  WriteListsNamingTheirSlots(first);
  // With the extra of 1000, block 1067 can come from the second client's list alone, where the
  // first client has 67.
  WriteListsNamingTheirSlots(second, 1000);
  second.RadarColours({0x7FFF, 0x001F});
  second.DifferenceList("custom.mul", {77777});

  auto files = FilesOf(first.ClientDirectory());
  // These are taken before the directory changes and read after it, so ClientFiles must update the
  // same objects and not put new ones in their place.
  const std::u16string& clientDirectory = files->directory();
  const FileTable& table = files->fileTable();
  const DifferenceLists& lists = files->differenceLists();
  const RadarColourTable* radar = &files->radarColours();
  // Both slots are set before the change of directory and must outlive it. Slot 2 shows that the
  // path is kept, slot 76 that the statics list of map 0 is still filled from the host's file.
  ASSERT_TRUE(files->SetCustomMulPath(2, u"kept.mul"));
  ASSERT_TRUE(files->SetCustomMulPath(76, second.PathOf("custom.mul")));

  // Without a trailing separator: one is added.
  std::u16string dir = second.ClientDirectory();
  // Drops the trailing separator, so that SetClientPath has to add it back before default names
  // are appended.
  dir.pop_back();
  files->SetClientPath(dir);
  EXPECT_EQ(clientDirectory, dir + platform::PathSeparator());
  EXPECT_EQ(table.Path(0), clientDirectory + u"map0.mul");
  EXPECT_EQ(table.Path(78), clientDirectory + u"stadifl2.mul");
  EXPECT_EQ(table.Path(2), u"kept.mul");
  EXPECT_EQ(table.Path(20), u"");
  // Each 15-bit colour has three channels of five bits, and a full channel of 31 becomes 255.
  // 0x7FFF therefore gives white, and the low five bits of 0x001F land in bits 16 to 23.
  EXPECT_EQ((*radar)[0], 0x00FFFFFFu);
  EXPECT_EQ((*radar)[1], 0x00FF0000u);
  EXPECT_EQ(FindDifferencePosition(lists.map[0], 1067), 0);
  EXPECT_EQ(FindDifferencePosition(lists.statics[3], 1057), 0);
  EXPECT_EQ(FindDifferencePosition(lists.statics[0], 77777), 0) << "custom list slot kept";

  // An empty directory leaves bare names and a black radar table.
  files->SetClientPath(u"");
  // No separator is added to an empty directory; with one, the names would point at the root of a
  // drive or file system.
  EXPECT_EQ(clientDirectory, u"");
  EXPECT_EQ(table.Path(1), u"staidx0.mul");
  EXPECT_EQ((*radar)[0], 0u);
}

}  // namespace
}  // namespace orvane
