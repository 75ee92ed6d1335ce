// The opened map file set of one composition: which files it needs, what it
// holds, and that it opens each file once.

#include "mapcontrol/data/client_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;
using testing::StaticsBuilder;

std::vector<std::uint8_t> Bytes(const SegmentedBytes& file) {
  std::vector<std::uint8_t> bytes;
  for (const FileSegment& s : file.segments()) {
    EXPECT_EQ(s.offset, bytes.size());
    bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
  }
  return bytes;
}
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> file) { return {file.begin(), file.end()}; }

// Map 2's six files and two lists.
void WriteMapTwo(ClientBuilder& client) {
  client.Map("map2.mul", MapFileBuilder(3, {1, 0}))
      .Statics("staidx2.mul", "statics2.mul", StaticsBuilder(3).Add(1, {5, 0, 0, 0, 0}))
      .Map("mapdif2.mul", MapFileBuilder(1, {2, 0}))
      .Statics("stadifi2.mul", "stadif2.mul", StaticsBuilder(1).Add(0, {6, 0, 0, 0, 0}))
      .DifferenceList("mapdifl2.mul", {2})
      .DifferenceList("stadifl2.mul", {0, 1});
}

std::unique_ptr<ClientFiles> FilesOf(const ClientBuilder& client,
                                     platform::testing::TestEnvironment& environment) {
  auto files = std::make_unique<ClientFiles>(environment);
  files->SetClientPath(client.ClientDirectory());
  return files;
}

class OpenMapFileSetTest : public ::testing::Test {
 protected:
  OpenMapFileSetTest() { WriteMapTwo(client); }
  std::unique_ptr<ClientFiles> Files() { return FilesOf(client, environment); }

  ClientBuilder client;
  platform::testing::TestEnvironment environment;  // no client registered
};

TEST_F(OpenMapFileSetTest, HoldsTheSixFilesAndTheTwoLists) {
  auto files = Files();
  const std::uint64_t before = environment.opens();
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  EXPECT_EQ(environment.opens(), before + 6);
  ASSERT_TRUE(set);
  EXPECT_EQ(Bytes(set->bytes().mapFile), MapFileBuilder(3, {1, 0}).bytes());
  EXPECT_EQ(Bytes(set->bytes().staticIndexFile), StaticsBuilder(3).Add(1, {5, 0, 0, 0, 0}).IndexBytes());
  EXPECT_EQ(Bytes(set->bytes().staticsFile), StaticsBuilder(3).Add(1, {5, 0, 0, 0, 0}).DataBytes());
  EXPECT_EQ(Bytes(set->bytes().mapDifferenceFile), MapFileBuilder(1, {2, 0}).bytes());
  EXPECT_EQ(Bytes(set->bytes().staticIndexDifferenceFile), StaticsBuilder(1).Add(0, {6, 0, 0, 0, 0}).IndexBytes());
  EXPECT_EQ(Bytes(set->bytes().staticsDifferenceFile), StaticsBuilder(1).Add(0, {6, 0, 0, 0, 0}).DataBytes());
  EXPECT_EQ(&set->mapDifferences(), &files->differenceLists().map[2]);
  EXPECT_EQ(&set->staticsDifferences(), &files->differenceLists().statics[2]);
  EXPECT_EQ(set->mapDifferences().size(), 1u);
  EXPECT_EQ(set->staticsDifferences().size(), 2u);

  // A moved set keeps its bytes; the files go with the last owner.
  OpenedMapFileSet moved = std::move(*set);
  set.reset();
  EXPECT_EQ(Bytes(moved.bytes().mapFile), MapFileBuilder(3, {1, 0}).bytes());
}

TEST(OpenMapFileSetCasesTest, NeedsTheMapAndStaticsFilesButNoDifferenceFile) {
  struct Case {
    const char* removed;
    bool opens;
  } cases[] = {
      {"map2.mul", false},   {"staidx2.mul", false}, {"statics2.mul", false},
      {"mapdif2.mul", true}, {"stadif2.mul", true},  {"stadifi2.mul", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    ClientBuilder client;
    WriteMapTwo(client);
    client.Remove(c.removed);
    platform::testing::TestEnvironment environment;
    auto files = FilesOf(client, environment);
    const std::uint64_t before = environment.opens();
    std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
    EXPECT_EQ(environment.opens(), before + 6) << "all six are tried";
    EXPECT_EQ(set.has_value(), c.opens);
    if (set && std::string(c.removed) == "mapdif2.mul") {
      EXPECT_TRUE(set->bytes().mapDifferenceFile.empty());
      EXPECT_FALSE(set->bytes().mapFile.empty());
    }
  }
}

// What a map lacks, as a viewer tells its user: a map file found in either
// layout counts, and a missing one names its container as well.
TEST(ClientFilesTest, MissingMapFilesNameWhatAMapLacks) {
  struct Case {
    std::vector<const char*> removed;
    std::vector<const char*> added;
    std::vector<std::pair<const char*, const char*>> missing;  // name, alternative
  } cases[] = {
      {{}, {}, {}},
      {{"map2.mul"}, {}, {{"map2.mul", "map2LegacyMUL.uop"}}},
      {{"map2.mul"}, {"map2LegacyMUL.uop"}, {}},
      {{"staidx2.mul", "radarcol.mul"}, {}, {{"staidx2.mul", ""}, {"radarcol.mul", ""}}},
      {{"mapdif2.mul", "stadif2.mul"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed.empty() ? "all there" : c.removed.front());
    ClientBuilder client;
    WriteMapTwo(client);
    client.RadarColours({0x7C00});
    for (const char* name : c.removed) client.Remove(name);
    for (const char* name : c.added) client.File(name, {1, 2, 3});
    platform::testing::TestEnvironment environment;
    auto files = FilesOf(client, environment);
    const std::uint64_t before = environment.opens();
    const auto missing = files->MissingMapFiles(2);
    EXPECT_EQ(environment.opens(), before) << "nothing is opened";
    ASSERT_EQ(missing.size(), c.missing.size());
    const std::u16string folder = client.ClientDirectory();
    for (std::size_t i = 0; i < missing.size(); ++i) {
      EXPECT_EQ(missing[i].path, folder + base::Utf8ToUtf16(c.missing[i].first));
      const std::string alternative = c.missing[i].second;
      EXPECT_EQ(missing[i].alternative, alternative.empty() ? u"" : folder + base::Utf8ToUtf16(alternative));
    }
  }
  platform::testing::TestEnvironment environment;
  ClientFiles files(environment);
  EXPECT_TRUE(files.MissingMapFiles(4).empty());
}

TEST_F(OpenMapFileSetTest, EmptyFilesOpenAndMapNumbersOutsideTheFourDoNot) {
  client.File("map2.mul", {}).File("staidx2.mul", {}).File("statics2.mul", {});
  auto files = Files();
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->bytes().mapFile.empty());
  EXPECT_TRUE(set->bytes().staticIndexFile.empty());
  const std::uint64_t before = environment.opens();
  EXPECT_FALSE(files->OpenMapFileSet(-1));
  EXPECT_FALSE(files->OpenMapFileSet(4));
  EXPECT_EQ(environment.opens(), before);
}

// Every failed open is reported with its path and the system's error, and
// the last is kept; a missing map file outranks missing difference files.
TEST(ClientFilesTest, FailedOpensAreReportedAndTheLastIsKept) {
  ClientBuilder client;
  client.File("map2.mul", {}).File("staidx2.mul", {}).File("statics2.mul", {});
  platform::testing::TestEnvironment environment;
  ClientFiles files(environment);  // no client registered: bare names
  const std::size_t atConstruction = environment.failures().size();
  files.SetClientPath(client.ClientDirectory());
  ASSERT_EQ(environment.failures().size(), atConstruction + 9) << "no radar colours, no lists";
  EXPECT_EQ(files.lastFailure(), environment.failures().back());
  for (std::size_t i = atConstruction; i < environment.failures().size(); ++i) {
    const base::Status& failure = environment.failures()[i];
    EXPECT_FALSE(failure.ok());
    EXPECT_NE(failure.systemError(), 0u);
    EXPECT_EQ(failure.path().rfind(client.ClientDirectory(), 0), 0u) << base::Utf16ToUtf8(failure.path());
  }

  // The set opens without its difference files; each is reported, in the
  // order of opening.
  std::size_t before = environment.failures().size();
  ASSERT_TRUE(files.OpenMapFileSet(2));
  ASSERT_EQ(environment.failures().size(), before + 3);
  EXPECT_EQ(environment.failures()[before].path(), client.PathOf("mapdif2.mul"));
  EXPECT_EQ(files.lastFailure().path(), client.PathOf("stadifi2.mul"));

  // Without its map and statics files it does not; the map file is named.
  client.Remove("map2.mul").Remove("statics2.mul");
  before = environment.failures().size();
  EXPECT_FALSE(files.OpenMapFileSet(2));
  EXPECT_EQ(environment.failures().size(), before + 5);
  EXPECT_EQ(files.lastFailure().path(), client.PathOf("map2.mul"));
  EXPECT_EQ(files.lastFailure().operation(), u"open");

  // The height query reports the file it could not open.
  EXPECT_EQ(files.GetMapHeight(2, 0, 0), 0);
  EXPECT_EQ(files.lastFailure().path(), client.PathOf("map2.mul"));
  EXPECT_EQ(environment.failures().size(), before + 6);
}

// A difference list whose file the system fails to read is empty, as one
// whose file cannot be opened, and the failed read is reported (on the
// debug channel with ORVANE_DEBUG=1); the map still opens, from its base
// files, and the list loads again once its file reads.
TEST(ClientFilesTest, AFailedReadOfADifferenceListIsReportedAndLeavesItEmpty) {
  ClientBuilder client;
  WriteMapTwo(client);
  client.DifferenceList("mapdifl2.mul", {0, 2, 1});
  platform::testing::FailingReads failing;
  platform::testing::TestEnvironment environment(failing);
  const std::u16string list = client.PathOf("mapdifl2.mul");
  failing.FailReadsOf(list, 4);
  ClientFiles files(environment);
  files.SetClientPath(client.ClientDirectory());
  EXPECT_TRUE(files.differenceLists().map[2].empty());
  EXPECT_EQ(files.differenceLists().statics[2].size(), 2u);
  const auto& failures = environment.failures();
  const auto failed = std::find_if(failures.begin(), failures.end(),
                                   [&](const base::Status& f) { return f.path() == list; });
  ASSERT_NE(failed, failures.end());
  EXPECT_EQ(failed->operation(), u"read");
  EXPECT_EQ(failed->systemError(), platform::testing::ReadFaultCode());
  EXPECT_TRUE(files.OpenMapFileSet(2));

  failing.ReadNormally(list);
  ASSERT_TRUE(files.SetCustomMulPath(69, list));
  EXPECT_EQ(files.differenceLists().map[2].size(), 3u);
}

TEST_F(OpenMapFileSetTest, PathsAreTakenAtEachOpening) {
  auto files = Files();
  client.Map("elsewhere.mul", MapFileBuilder(1, {9, 0}));
  ASSERT_TRUE(files->SetCustomMulPath(37, client.PathOf("elsewhere.mul")));
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  EXPECT_EQ(Bytes(set->bytes().mapFile), MapFileBuilder(1, {9, 0}).bytes());
}

}  // namespace
}  // namespace orvane
