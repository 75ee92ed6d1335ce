// A difference list costs memory in proportion to its map, not to its file:
// a 2 GB list file (sparse, so it costs no disk) loads within a few
// megabytes of peak resident memory. Measured in a child process, whose
// peak is its own.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/platform/environment.h"
#include "testing/client_builder.h"
#include "testing/posix/child_process.h"

namespace orvane {
namespace {

TEST(DifferenceListMemoryTest, ATwoGigabyteListLoadsInBoundedMemory) {
  testing::ClientBuilder client;
  const auto path = client.directory() / "mapdifl0.mul";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // 2 GB of zeros: 536,870,912 elements, each naming block 0, but for the
  // last two: block 7, and 0xFFFFFFFF, which no map has.
  constexpr off_t kSize = off_t{1} << 31;
  ASSERT_EQ(::ftruncate(fd, kSize), 0);
  const std::uint8_t tail[8] = {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(::pwrite(fd, tail, sizeof tail, kSize - 8), 8);
  ::close(fd);

  const std::uint32_t blockCount = kMapFileSets[0].blockCount();
  const testing::ChildResult result = testing::RunInChild(
      [&] {
        if (!testing::ResetPeakResident()) return 20;
        const long long before = testing::PeakResidentBytes();
        DifferenceList list;
        LoadDifferenceList(*platform::NewSystemFileSystem(), client.PathOf("mapdifl0.mul"), list, blockCount);
        const long long growth = testing::PeakResidentBytes() - before;
        // The table of the map's 458,752 blocks and one read buffer are
        // under 2 MB; storing every element would take 4 GB.
        if (growth > 64ll << 20) return 21;
        if (list.size() != 2) return 22;
        if (FindDifferencePosition(list, 0) != (kSize / 4) - 3) return 23;
        if (FindDifferencePosition(list, 7) != (kSize / 4) - 2) return 24;
        return 0;
      },
      std::chrono::seconds(600));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0) << "20: no peak reset, 21: memory grew, 22-24: wrong entries";
}

// The bytes of address space the process holds now.
long long AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

// A heap with room for the file's name but not for the table of the map's
// blocks: the load answers with a failure and an empty list, and the
// process goes on; given the room back, the same load succeeds.
TEST(DifferenceListMemoryTest, AHeapTooSmallForTheTableGivesAFailureNotAnException) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator maps its own memory and ends the process when
  // a mapping fails, so under an address-space limit it never returns null.
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  testing::ClientBuilder client;
  client.DifferenceList("mapdifl0.mul", {7, 3});
  const std::u16string path = client.PathOf("mapdifl0.mul");
  const std::uint32_t blockCount = kMapFileSets[0].blockCount();
  const testing::ChildResult result = testing::RunInChild(
      [&] {
        const std::unique_ptr<platform::FileSystem> files = platform::NewSystemFileSystem();
        DifferenceList list;
        rlimit saved{};
        if (::getrlimit(RLIMIT_AS, &saved) != 0) return 21;
        // 256 KB more than is held, the heap's free top given back first:
        // less than the 1.8 MB table.
        ::malloc_trim(0);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(AddressSpaceBytes() + (256 << 10));
        if (::setrlimit(RLIMIT_AS, &tight) != 0) return 21;
        const base::Status starved = LoadDifferenceList(*files, path, list, blockCount);
        if (::setrlimit(RLIMIT_AS, &saved) != 0) return 21;
        if (starved || starved.operation() != u"load") return 22;
        if (!list.empty()) return 23;
        if (!LoadDifferenceList(*files, path, list, blockCount) || list.size() != 2) return 24;
        if (FindDifferencePosition(list, 3) != 1) return 24;
        return 0;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0) << "21: no limit, 22: no failure, 23: list kept, "
                                   "24: no load after";
}

}  // namespace
}  // namespace orvane
