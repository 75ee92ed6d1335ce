/*
 * Checks loading, looking up and clearing difference lists, mostly on files kept in memory. A
 * typical test writes block numbers as a list file, loads it, and compares the entries as block
 * and position pairs, then looks up blocks that are listed and blocks that are not. Lists that
 * already hold entries are loaded again, so that an empty result shows the old entries were
 * dropped. Larger lists cover reading in several chunks and reads that fail partway.
 */
#include "mapcontrol/data/difference_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "base/text.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/memory_file_system.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::DifferenceListBytes;
// The lists are bytes; only reading one held open for writing needs a disk.
using Files = platform::testing::MemoryFileSystem;

// Puts the block before the position, the reverse of the entry's own field order, so that expected
// lists read in the order the list is sorted by.
std::vector<std::pair<std::uint32_t, std::int32_t>> Entries(const DifferenceList& list) {
  std::vector<std::pair<std::uint32_t, std::int32_t>> out;
  for (const DifferenceEntry& e : list) out.emplace_back(e.blockNumber, e.position);
  return out;
}

// The blocks of map 0, the largest map.
constexpr std::uint32_t kBlocks = 896 * 512;

// Each call overwrites the same path, so a test that needs other contents there must write them
// again afterwards. The load's status is dropped: a failure would show only as an empty list.
DifferenceList Loaded(Files& files, const std::vector<std::uint32_t>& blocks,
                      std::uint32_t blockCount = kBlocks) {
  files.Write(u"/client/list.mul", DifferenceListBytes(blocks));
  DifferenceList list;
  LoadDifferenceList(files, u"/client/list.mul", list, blockCount);
  return list;
}

// Block 3 is element 1 of the file, so it comes first with position 1. Of the absent blocks, 4
// falls between two entries and 10 past the last, so the search runs out on either side.
TEST(DifferenceListTest, LoadSortsByBlockNumberWithFilePositions) {
  Files files;
  const DifferenceList list = Loaded(files, {5, 3, 9});
  EXPECT_EQ(Entries(list), (decltype(Entries(list)){{3, 1}, {5, 0}, {9, 2}}));
  EXPECT_EQ(FindDifferencePosition(list, 5), 0);
  EXPECT_EQ(FindDifferencePosition(list, 4), -1);
  EXPECT_EQ(FindDifferencePosition(list, 10), -1);
}

TEST(DifferenceListTest, RepeatedBlockKeepsItsLastPosition) {
  Files files;
  EXPECT_EQ(Entries(Loaded(files, {7, 7})), (decltype(Entries({})){{7, 1}}));
  // Block 7 stands at positions 0, 2 and 4 and keeps 4; blocks 2 and 1 keep 1 and 3, since repeats
  // still count as positions.
  EXPECT_EQ(Entries(Loaded(files, {7, 2, 7, 1, 7})), (decltype(Entries({})){{1, 3}, {2, 1}, {7, 4}}));
}

// A block the map does not have can never be looked up: it is not stored,
// and the others keep their positions in the file. Block numbers are
// unsigned, so 0x80000000 and above lie beyond every map too.
TEST(DifferenceListTest, BlocksBeyondTheMapAreNotStored) {
  Files files;
  struct Case {
    std::uint32_t blockCount;
    std::vector<std::uint32_t> blocks;
    std::vector<std::pair<std::uint32_t, std::int32_t>> entries;
  };
  // In the second case kBlocks is the first number outside the map and kBlocks - 1 the last
  // inside, kept with position 1; block 5 is at 2 and 4 and keeps 4. A map of no blocks stores
  // nothing, not even block 0.
  const Case cases[] = {
      {2, {0xFFFFFFFF, 0, 0x80000000, 1}, {{0, 1}, {1, 3}}},
      {kBlocks, {kBlocks, kBlocks - 1, 5, kBlocks + 1, 5}, {{5, 4}, {kBlocks - 1, 1}}},
      {10, {10, 11, 12}, {}},
      {0, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockCount);
    const DifferenceList list = Loaded(files, c.blocks, c.blockCount);
    EXPECT_EQ(Entries(list), c.entries);
    for (std::uint32_t b : c.blocks) {
      if (b >= c.blockCount) {
        EXPECT_EQ(FindDifferencePosition(list, b), -1) << b;
      }
    }
  }
}

TEST(DifferenceListTest, EmptyListFindsNothing) {
  const DifferenceList empty;
  for (std::uint32_t b : {0u, 1u, 0xFFFFFFFFu}) EXPECT_EQ(FindDifferencePosition(empty, b), -1);
}

TEST(DifferenceListTest, ReloadDiscardsThePreviousEntries) {
  Files files;
  DifferenceList list = Loaded(files, {1, 2, 3});
  files.Write(u"/client/other.mul", DifferenceListBytes({4}));
  EXPECT_TRUE(LoadDifferenceList(files, u"/client/other.mul", list, kBlocks));
  EXPECT_EQ(Entries(list), (decltype(Entries(list)){{4, 0}}));

  // The list still holds block 4 here, so a load that cannot open its file must have emptied it
  // first.
  EXPECT_TRUE(LoadDifferenceList(files, u"/client/missing.mul", list, kBlocks).IsNotFound());
  EXPECT_TRUE(list.empty());

  files.Write(u"/client/empty.mul", {});
  // Gives the list an entry again, so that its emptiness after loading a file of no bytes proves
  // something.
  list = Loaded(files, {1});
  LoadDifferenceList(files, u"/client/empty.mul", list, kBlocks);
  EXPECT_TRUE(list.empty());
}

TEST(DifferenceListTest, TrailingFragmentIsDropped) {
  Files files;
  for (std::size_t fragment = 1; fragment <= 3; ++fragment) {
    SCOPED_TRACE(fragment);
    std::vector<std::uint8_t> bytes = {5, 0, 0, 0, 9, 0, 0, 0};
    // The file is then 9 to 11 bytes long, of which the loader uses the first 8; no third entry
    // may come from the 0xEE bytes.
    bytes.insert(bytes.end(), fragment, 0xEE);
    files.Write(u"/client/list.mul", bytes);
    DifferenceList list;
    LoadDifferenceList(files, u"/client/list.mul", list, kBlocks);
    EXPECT_EQ(Entries(list), (decltype(Entries(list)){{5, 0}, {9, 1}}));
  }
}

TEST(DifferenceListTest, LoadingKeepsTheLastPositionOfEachBlockInBlockOrder) {
  // Large enough to take several reads, with many repeated blocks.
  std::mt19937 random(42);
  // 50,000 elements are 200,000 bytes: three full chunks of 65,536 and a short one of 3,392.
  std::vector<std::uint32_t> blocks(50000);
  // About one element in eight is moved to 0xFFFF0000 or above, beyond the map, so that positions
  // must keep counting across elements that are not stored.
  for (auto& b : blocks) b = random() % 30000 + (random() % 8 == 0 ? 0xFFFF0000u : 0u);
  Files files;
  const DifferenceList loaded = Loaded(files, blocks);

  // A plain model of the rule: a later element overwrites an earlier one, and the map iterates in
  // ascending unsigned block order, as the list must.
  std::map<std::uint32_t, std::int32_t> last;
  for (std::size_t i = 0; i < blocks.size(); ++i) last[blocks[i]] = static_cast<std::int32_t>(i);
  std::vector<std::pair<std::uint32_t, std::int32_t>> expected;
  for (const auto& [block, position] : last) {
    if (block < kBlocks) expected.emplace_back(block, position);
  }
  EXPECT_EQ(Entries(loaded), expected);
  for (const auto& [block, position] : last) {
    ASSERT_EQ(FindDifferencePosition(loaded, block), block < kBlocks ? position : -1) << block;
  }
}

TEST(DifferenceListTest, ClearEmptiesTheList) {
  Files files;
  DifferenceList list = Loaded(files, {9, 3, 9, 6});
  EXPECT_EQ(Entries(list), (decltype(Entries(list)){{3, 1}, {6, 3}, {9, 2}}));
  ClearDifferenceList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FindDifferencePosition(list, 9), -1);
}

// A read that the system refuses, at the start, inside the first read, at
// the start of a later one or inside an element, fails the load with the
// read's failure and leaves the list empty, as a file that cannot be opened
// does; a fault past the file's end is never reached.
TEST(DifferenceListTest, AFailedReadFailsTheLoad) {
  Files memory;
  platform::testing::FailingReads files(memory);
  std::vector<std::uint32_t> blocks(40000);
  // The largest product, 39,999 * 7 = 279,993, is below kBlocks, so no block repeats and a
  // complete load has as many entries as the file has elements.
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint32_t>(i * 7 % kBlocks);
  memory.Write(u"/client/list.mul", DifferenceListBytes(blocks));
  const std::uint64_t size = blocks.size() * kDifferenceListElementSize;
  // The file is 160,000 bytes, read in chunks from 0, 65,536 and 131,072. Offset 64 * 1024 + 2 is
  // inside an element of the second chunk, 150000 is in the third, and size - 1 is the last byte
  // of the last element.
  for (const std::uint64_t from : std::vector<std::uint64_t>{0, 4, 4096, 64 * 1024, 64 * 1024 + 2, 150000, size - 1}) {
    SCOPED_TRACE(from);
    DifferenceList list = Loaded(memory, {1, 2, 3});
    // Loaded has just replaced the file with its three elements, so the long list is written back
    // before the fault is set.
    memory.Write(u"/client/list.mul", DifferenceListBytes(blocks));
    files.FailReadsOf(u"/client/list.mul", from);
    const base::Status status = LoadDifferenceList(files, u"/client/list.mul", list, kBlocks);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.operation(), u"read");
    EXPECT_EQ(status.path(), u"/client/list.mul");
    EXPECT_EQ(status.systemError(), platform::testing::ReadFaultCode());
    EXPECT_TRUE(list.empty()) << list.size() << " entries";
  }
  // The third chunk comes back short, with 28,928 bytes, which ends the loop before a read at
  // `size` is tried.
  files.FailReadsOf(u"/client/list.mul", size);
  DifferenceList list;
  const base::Status status = LoadDifferenceList(files, u"/client/list.mul", list, kBlocks);
  EXPECT_TRUE(status.ok()) << base::Utf16ToUtf8(status.ToString());
  EXPECT_EQ(list.size(), blocks.size());
}

TEST(DifferenceListTest, ReadsAFileHeldOpenForWriting) {
  ClientBuilder client;
  client.DifferenceList("list.mul", {8, 4});
  // The writer stays open until the test ends, so the load runs while the file is held; this needs
  // the system's own file system.
  platform::testing::SharedWriter writer((client.directory() / "list.mul").u16string());
  ASSERT_TRUE(writer.is_open());
  DifferenceList list;
  LoadDifferenceList(*platform::NewSystemFileSystem(), client.PathOf("list.mul"), list, kBlocks);
  EXPECT_EQ(Entries(list), (decltype(Entries(list)){{4, 1}, {8, 0}}));
}

}  // namespace
}  // namespace orvane
