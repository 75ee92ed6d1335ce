// A client directory on Linux whose files are not files: FIFOs, devices and
// a socket in their places. Each is a file that does not open, so the
// control answers at once as for missing files, instead of hanging on a
// FIFO or reading /dev/zero for ever. Run in a child process, so that a
// fault fails the test instead of stalling the suite.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/platform/device_context.h"
#include "testing/client_builder.h"
#include "testing/posix/child_process.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;

TEST(PosixClientDirectoryTest, FifosAndDevicesInPlaceOfClientFilesAnswerAtOnce) {
  ClientBuilder client;
  const std::filesystem::path& dir = client.directory();
  // Map 0 reads map0, staidx0 and statics0, the difference files and lists
  // of map 0; the radar colours are read when the directory is set.
  for (const char* name : {"map0.mul", "radarcol.mul", "mapdif0.mul"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
  }
  std::filesystem::create_symlink("/dev/zero", dir / "staidx0.mul");
  std::filesystem::create_symlink("/dev/zero", dir / "mapdifl0.mul");
  std::filesystem::create_symlink("/dev/urandom", dir / "stadifl0.mul");
  std::filesystem::create_symlink("/dev/zero", dir / "statics0.mul");
  std::filesystem::create_directory(dir / "stadif0.mul");

  const testing::ChildResult result = testing::RunInChild(
      [&] {
        HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 64, 64);
        auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
        if (!ctrl.SetClientPath(client.ClientDirectory())) return 10;
        if (!ctrl.differenceLists().map[0].empty() || !ctrl.differenceLists().statics[0].empty()) return 11;
        if (ctrl.GetMapHeight(10, 10) != 0) return 12;
        // A custom path to a device is stored and, like a missing file, lists nothing.
        if (!ctrl.SetCustomMulPath(67, u"/dev/zero") || !ctrl.differenceLists().map[0].empty()) return 13;
        platform::MemoryDeviceContext dc(64, 64, 0x123456);
        host.Paint(dc);
        if (dc.blitCount() != 0 || ctrl.frameValid()) return 14;  // nothing drawn, retried later
        return 0;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(result.finished) << "still running after a minute";
  EXPECT_EQ(result.exitCode, 0);
}

// A packed container of 3,000 entries that all list one small stream: a
// file of about 100 kB that claims about 2.4 GB of map. Painting it costs
// at most what the map itself costs, measured in a child process so that a
// failure cannot take the suite's memory.
TEST(PosixPackedContainerTest, ASharedStreamContainerPaintsWithinTheMapsSize) {
  ClientBuilder client;
  const std::vector<std::uint8_t> zeros(4096 * 196, 0);
  client.File("map0LegacyMUL.uop", tools::PackSharedStream(0, 3000, zeros))
      .File("staidx0.mul", {})
      .File("statics0.mul", {});
  constexpr long long kMapSize = 89915392;
  const testing::ChildResult result = testing::RunInChild(
      [&] {
        HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 64, 64);
        auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
        if (!ctrl.SetClientPath(client.ClientDirectory())) return 20;
        if (!testing::ResetPeakResident()) return 21;
        const long long before = testing::PeakResidentBytes();
        for (int paint = 0; paint < 3; ++paint) {
          platform::MemoryDeviceContext dc(64, 64);
          ctrl.SetZoomLevel(static_cast<std::int16_t>(paint));  // a new composition each time
          host.Paint(dc);
          if (!ctrl.frameValid()) return 22;
        }
        if (testing::PeakResidentBytes() - before > kMapSize) return 23;
        return 0;
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(result.finished) << "still running after two minutes";
  EXPECT_EQ(result.exitCode, 0) << "22: the paint failed; 23: it took more memory than the map's size";
}

}  // namespace
}  // namespace orvane
