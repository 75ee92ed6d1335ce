// Map files kept in packed containers, as the client's files read them: the
// container of a default slot whose plain file is missing, a host's path by
// its content, heights and composition bytes the same as the plain file's.

#include "mapcontrol/data/packed_map_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/fake_registry.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;
using tools::PackMapFile;
using tools::PackOptions;
using testing::StaticsBuilder;

// Map 2's blocks 0..kBlocks-1, each cell with its own tile and altitude.
constexpr std::uint32_t kBlocks = 3000;
MapFileBuilder MapTwo(std::uint32_t seed) {
  MapFileBuilder map(kBlocks);
  std::mt19937 random(seed);
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    for (int k = 0; k < kCellsPerBlock; ++k) {
      map.SetCell(b, k, {static_cast<std::uint16_t>(random() % 4000),
                         static_cast<std::int8_t>(random() % 256 - 128)});
    }
  }
  return map;
}

// Chunks of 700 bytes: most blocks lie across two chunks.
PackOptions OddChunks(bool zlib = false) {
  PackOptions options;
  options.chunkLength = 700;
  options.tableCapacity = 64;
  options.seed = 11;
  options.zlib = zlib;
  return options;
}

std::vector<std::uint8_t> Bytes(const SegmentedBytes& file) {
  std::vector<std::uint8_t> bytes;
  for (const FileSegment& s : file.segments()) {
    EXPECT_GE(s.offset, bytes.size());
    bytes.resize(s.offset, 0xEE);  // a gap, which no test here expects
    bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
  }
  return bytes;
}

// The client's files in an environment that counts opens.
struct OpenFiles {
  explicit OpenFiles(const ClientBuilder& client) : files(environment) {
    files.SetClientPath(client.ClientDirectory());
  }
  platform::testing::TestEnvironment environment;  // no client registered
  ClientFiles files;
};

// Height of the cell at cell index k of block b of map 2.
std::int16_t HeightOfBlockCell(const ClientFiles& files, std::uint32_t b, int k) {
  const auto x = static_cast<std::int16_t>((b / 200) * 8 + k % 8);
  const auto y = static_cast<std::int16_t>((b % 200) * 8 + k / 8);
  return files.GetMapHeight(2, x, y);
}

void WriteStatics(ClientBuilder& client) {
  client.Statics("staidx2.mul", "statics2.mul", StaticsBuilder(kBlocks).Add(4, {9, 1, 1, 0, 0}));
}

TEST(PackedMapFileTest, ContainerNameOfADefaultName) {
  const struct {
    std::u16string name, packed;
  } cases[] = {
      {u"map0.mul", u"map0LegacyMUL.uop"}, {u"map2.mul", u"map2LegacyMUL.uop"},
      {u"map3.mul", u"map3LegacyMUL.uop"}, {u"staidx0.mul", u""},
      {u"map.mul", u""},                   {u"mapx.mul", u""},
      {u"map0.mulx", u""},                 {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(PackedMapFileName(c.name), c.packed);
}

TEST(PackedMapFileTest, DefaultSlotWithoutItsFileReadsTheContainer) {
  const MapFileBuilder map = MapTwo(1);
  for (bool zlib : {false, true}) {
    SCOPED_TRACE(zlib ? "zlib" : "stored");
    ClientBuilder client;
    WriteStatics(client);
    // Named as installers write it; matched without regard to case.
    client.File("MAP2legacymul.UOP", PackMapFile(map.bytes(), 2, OddChunks(zlib)));
    OpenFiles opened(client);
    ClientFiles* files = &opened.files;
    const std::uint64_t before = opened.environment.opens();
    std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
    EXPECT_EQ(opened.environment.opens(), before + 6) << "the container in place of the map file";
    ASSERT_TRUE(set);
    EXPECT_GT(set->bytes().mapFile.segments().size(), 100u);
    EXPECT_EQ(Bytes(set->bytes().mapFile), map.bytes());
    set.reset();
    // Heights, of blocks across two chunks too, one open per call.
    const std::uint64_t atHeights = opened.environment.opens();
    for (std::uint32_t b : {0u, 3u, 4u, 7u, 199u, 200u, 1234u, kBlocks - 1}) {
      for (int k : {0, 7, 56, 63}) {
        SCOPED_TRACE(::testing::Message() << "block " << b << " cell " << k);
        EXPECT_EQ(HeightOfBlockCell(*files, b, k),
                  static_cast<std::int8_t>(map.bytes()[b * 196 + 4 + 3 * k + 2]));
      }
    }
    EXPECT_EQ(opened.environment.opens(), atHeights + 32);
    // Past the map file's end: absent.
    EXPECT_EQ(HeightOfBlockCell(*files, kBlocks + 5, 0), 0);
    // The slot still reads as it was.
    EXPECT_EQ(files->GetCustomMulPath(37), client.PathOf("map2.mul"));
  }
}

TEST(PackedMapFileTest, ThePlainFileWinsWhenBothExist) {
  ClientBuilder client;
  WriteStatics(client);
  client.Map("map2.mul", MapFileBuilder(kBlocks, {7, 17}))
      .File("map2LegacyMUL.uop", PackMapFile(MapTwo(2).bytes(), 2, OddChunks()));
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  EXPECT_EQ(Bytes(set->bytes().mapFile), MapFileBuilder(kBlocks, {7, 17}).bytes());
  EXPECT_EQ(files->GetMapHeight(2, 100, 100), 17);
}

TEST(PackedMapFileTest, MapsZeroAndOneShareTheContainerOfSlotZero) {
  ClientBuilder client;
  client.Statics("staidx0.mul", "statics0.mul", StaticsBuilder(kBlocks));
  client.File("map0LegacyMUL.uop", PackMapFile(MapFileBuilder(kBlocks, {3, 33}).bytes(), 0, OddChunks()));
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  for (int map : {0, 1}) {
    SCOPED_TRACE(map);
    EXPECT_TRUE(files->OpenMapFileSet(map));
    EXPECT_EQ(files->GetMapHeight(map, 10, 10), 33);
  }
}

TEST(PackedMapFileTest, AHostsPathIsReadByItsContent) {
  ClientBuilder client;
  WriteStatics(client);
  const MapFileBuilder map = MapTwo(3);
  const MapFileBuilder other = MapFileBuilder(kBlocks, {5, 55});
  // A container under a name that tells nothing, one whose name tells map
  // 3 (whose chunks it holds), and a plain file.
  client.File("custom.bin", PackMapFile(map.bytes(), 2, OddChunks()))
      .File("map3LegacyMUL.uop", PackMapFile(other.bytes(), 3, OddChunks()))
      .Map("plain.bin", MapFileBuilder(kBlocks, {6, 66}));
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"custom.bin", map.bytes()},
      {"map3LegacyMUL.uop", other.bytes()},
      {"plain.bin", MapFileBuilder(kBlocks, {6, 66}).bytes()},
  };
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files->SetCustomMulPath(37, client.PathOf(c.name)));
    EXPECT_EQ(files->GetCustomMulPath(37), client.PathOf(c.name));
    std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
    ASSERT_TRUE(set);
    EXPECT_EQ(Bytes(set->bytes().mapFile), c.bytes);
    set.reset();
    EXPECT_EQ(files->GetMapHeight(2, 9, 10),
              static_cast<std::int8_t>(c.bytes[201 * 196 + 4 + 3 * (2 * 8 + 1) + 2]));
  }
  // A host's path never falls back to a container.
  ASSERT_TRUE(files->SetCustomMulPath(37, client.PathOf("missing.mul")));
  client.File("map2LegacyMUL.uop", PackMapFile(map.bytes(), 2, OddChunks()));
  EXPECT_FALSE(files->OpenMapFileSet(2));
  EXPECT_EQ(files->GetMapHeight(2, 9, 10), 0);
}

TEST(PackedMapFileTest, AMissingChunkIsAGapAndTheRestStays) {
  const MapFileBuilder map = MapTwo(4);
  std::vector<tools::PackedFileEntry> chunks = tools::MapFileChunks(map.bytes(), 2, OddChunks());
  chunks.erase(chunks.begin() + 10);  // bytes 7000..7699: blocks 35 to 39
  ClientBuilder client;
  WriteStatics(client);
  client.File("map2LegacyMUL.uop", tools::PackEntries(chunks, OddChunks()));
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  const SegmentedBytes& bytes = set->bytes().mapFile;
  EXPECT_EQ(bytes.end(), map.bytes().size());
  for (const FileSegment& s : bytes.segments()) {
    EXPECT_TRUE(s.offset + s.bytes.size() <= 7000 || s.offset >= 7700);
    EXPECT_EQ(0, std::memcmp(s.bytes.data(), map.bytes().data() + s.offset, s.bytes.size()));
  }
  set.reset();
  for (std::uint32_t b = 30; b < 45; ++b) {
    SCOPED_TRACE(b);
    const bool absent = b * 196 < 7700 && b * 196 + 196 > 7000;
    EXPECT_EQ(HeightOfBlockCell(*files, b, 63),
              absent ? 0 : static_cast<std::int8_t>(map.bytes()[b * 196 + 4 + 3 * 63 + 2]));
  }
}

TEST(PackedMapFileTest, AChangedContainerIsReadAgain) {
  // The tables are read once and kept while the file stays the same; a
  // container written anew is read anew, by composition and height query.
  ClientBuilder client;
  WriteStatics(client);
  const MapFileBuilder first = MapTwo(5), second = MapFileBuilder(kBlocks / 2, {8, 88});
  client.File("map2LegacyMUL.uop", PackMapFile(first.bytes(), 2, OddChunks()));
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  for (int i = 0; i < 2; ++i) {
    std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
    ASSERT_TRUE(set);
    EXPECT_EQ(Bytes(set->bytes().mapFile), first.bytes());
  }
  EXPECT_EQ(HeightOfBlockCell(*files, 10, 0), static_cast<std::int8_t>(first.bytes()[10 * 196 + 6]));
  PackOptions options = OddChunks();
  options.chunkLength = 1000;
  client.File("map2LegacyMUL.uop", PackMapFile(second.bytes(), 2, options));
  EXPECT_EQ(HeightOfBlockCell(*files, 10, 0), 88);
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  EXPECT_EQ(Bytes(set->bytes().mapFile), second.bytes());
}

// A height read from a container whose reading the system refuses, in its
// tables or in the chunk, is 0 with the failed read reported; tables cut
// short by it are not kept, so once the file reads again the height is
// right without the file changing.
TEST(PackedMapFileTest, AFailedReadIsReportedAndNotKeptAsTheContainersTables) {
  const MapFileBuilder map = MapTwo(6);
  ClientBuilder client;
  WriteStatics(client);
  client.File("map2LegacyMUL.uop", PackMapFile(map.bytes(), 2, OddChunks()));
  const std::u16string container = client.PathOf("map2LegacyMUL.uop");
  const auto expected = static_cast<std::int8_t>(map.bytes()[10 * 196 + 6]);
  platform::testing::FailingReads failing;
  platform::testing::TestEnvironment environment(failing);
  ClientFiles files(environment);
  files.SetClientPath(client.ClientDirectory());
  for (const bool tablesKept : {false, true}) {
    SCOPED_TRACE(tablesKept ? "in the chunk" : "in the tables");
    if (tablesKept) {
      ASSERT_EQ(HeightOfBlockCell(files, 10, 0), expected);
    }
    failing.FailReadsOf(container, 0);
    const std::size_t before = environment.failures().size();
    EXPECT_EQ(HeightOfBlockCell(files, 10, 0), 0);
    ASSERT_EQ(environment.failures().size(), before + 1);
    EXPECT_EQ(files.lastFailure().operation(), u"read");
    EXPECT_EQ(files.lastFailure().path(), container);
    failing.ReadNormally(container);
    EXPECT_EQ(HeightOfBlockCell(files, 10, 0), expected);
  }
}

// The system's files, with a client folder stamp the test sets and a count
// of the existence checks.
class StampedFolderFiles final : public platform::FileSystem {
 public:
  base::Status Map(const std::u16string& path, std::unique_ptr<platform::MappedFile>& file) override {
    return m_system->Map(path, file);
  }
  base::Status Open(const std::u16string& path, std::unique_ptr<platform::PositionedFile>& file) override {
    return m_system->Open(path, file);
  }
  bool Exists(const std::u16string& path) override {
    ++checks;
    return m_system->Exists(path);
  }
  std::optional<platform::FileStamp> FolderStamp(const std::u16string&) override { return stamp; }
  std::optional<platform::FileStamp> stamp;
  int checks = 0;

 private:
  const std::unique_ptr<platform::FileSystem> m_system = platform::NewSystemFileSystem();
};

class StampedFolderEnvironment final : public platform::Environment {
 public:
  platform::MachineRegistry& Registry() override { return m_registry; }
  platform::FileSystem& Files() override { return files; }
  void ReportFailure(const base::Status&) override {}
  StampedFolderFiles files;

 private:
  platform::testing::FakeRegistry m_registry;
};

TEST(PackedMapFileTest, TheChoiceOfFileIsKeptWhileTheFolderStaysTheSame) {
  ClientBuilder client;
  WriteStatics(client);
  const MapFileBuilder packed = MapTwo(6);
  client.File("map2LegacyMUL.uop", PackMapFile(packed.bytes(), 2, OddChunks()));
  StampedFolderEnvironment environment;
  ClientFiles files(environment);
  files.SetClientPath(client.ClientDirectory());
  const std::int8_t fromContainer = static_cast<std::int8_t>(packed.bytes()[10 * 196 + 6]);
  StampedFolderFiles& fs = environment.files;
  struct Step {
    const char* what;
    std::optional<platform::FileStamp> stamp;
    bool writePlain;
    bool reload;
    bool asksAgain;
    std::int16_t height;
  };
  const platform::FileStamp first{0, 100}, second{0, 200};
  const Step steps[] = {
      {"first query", first, false, false, true, fromContainer},
      {"same folder", first, false, false, false, fromContainer},
      {"plain file written, stamp not yet changed", first, true, false, false, fromContainer},
      {"folder changed", second, false, false, true, 77},
      {"same folder again", second, false, false, false, 77},
      {"reloaded", second, false, true, true, 77},
      {"folder without a settled stamp", std::nullopt, false, false, true, 77},
      {"and again", std::nullopt, false, false, true, 77},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    fs.stamp = step.stamp;
    if (step.writePlain) client.Map("map2.mul", MapFileBuilder(kBlocks, {7, 77}));
    if (step.reload) files.Reload();
    const int before = fs.checks;
    EXPECT_EQ(HeightOfBlockCell(files, 10, 0), step.height);
    EXPECT_EQ(fs.checks > before, step.asksAgain);
  }
  // A new client path drops what was kept even while the stamp stays the
  // same: the plain file is gone and the container is read again.
  client.Remove("map2.mul");
  fs.stamp = second;
  files.SetClientPath(client.ClientDirectory());
  int before = fs.checks;
  EXPECT_EQ(HeightOfBlockCell(files, 10, 0), fromContainer);
  EXPECT_GT(fs.checks, before);
  // A host's path is read as it stands, whatever was kept for the slot.
  ASSERT_TRUE(files.SetCustomMulPath(37, client.PathOf("map2.mul")));
  before = fs.checks;
  EXPECT_EQ(HeightOfBlockCell(files, 10, 0), 0) << "a host's path that names no file";
  EXPECT_EQ(fs.checks, before);
}

TEST(PackedMapFileTest, AFileWithoutTheMagicUnderTheContainersNameHoldsNothing) {
  ClientBuilder client;
  WriteStatics(client);
  client.Map("map2LegacyMUL.uop", MapFileBuilder(kBlocks, {1, 11}));
  OpenFiles opened(client);
  ClientFiles* files = &opened.files;
  std::optional<OpenedMapFileSet> set = files->OpenMapFileSet(2);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->bytes().mapFile.empty());
  EXPECT_EQ(files->GetMapHeight(2, 9, 10), 0);
}

}  // namespace
}  // namespace orvane
