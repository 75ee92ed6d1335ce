// A client installed under Wine, found on POSIX the way the control finds it
// on Windows: through the prefix's registry, its drive C: and names that
// differ in case from the ones the control asks for.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/testing/temp_dir.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;

class ScopedWinePrefix {
 public:
  explicit ScopedWinePrefix(const std::filesystem::path& prefix) {
    if (const char* old = std::getenv("WINEPREFIX")) m_old = old;
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
  }
  ~ScopedWinePrefix() {
    if (m_old) {
      ::setenv("WINEPREFIX", m_old->c_str(), 1);
    } else {
      ::unsetenv("WINEPREFIX");
    }
  }

 private:
  std::optional<std::string> m_old;
};

// A 64-bit prefix in which a 32-bit installer registered the client under
// "C:\Program Files (x86)\Game Client\", with the file names in the case
// installers give them.
struct WineInstall {
  testing::TempDir prefix;
  std::filesystem::path folder;

  WineInstall() {
    const std::filesystem::path p = prefix.path();
    folder = p / "drive_c" / "Program Files (x86)" / "Game Client";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(p / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", p / "dosdevices" / "c:");
    std::ofstream(p / "system.reg")
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
           "[Software\\\\Wow6432Node\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1700000000\n"
           "#time=1da0b7e1c3f0e2a\n"
           "\"ExePath\"=\"C:\\\\Program Files (x86)\\\\Game Client\\\\client.exe\"\n";
  }
};

TEST(WineClientTest, TheControlFindsAClientInstalledUnderWine) {
  WineInstall install;
  ClientBuilder client(install.folder);
  client.Map("Map2.MUL", MapFileBuilder(2304 / 8 * 1600 / 8).SetCell(200 * 3 + 1, 2 * 8 + 5, {7, 42}))
      .DifferenceList("MapDifL2.mul", {3})
      .RadarColours({0x0000, 0x7C00});
  ScopedWinePrefix prefix(install.prefix.path());

  HeadlessContainer h(std::make_unique<COrvaneCtrl>(), 64, 64);
  auto& ctrl = static_cast<COrvaneCtrl&>(h.control());
  const std::u16string folder =
      (install.prefix.path() / "dosdevices" / "c:" / "Program Files (x86)" / "Game Client").u16string() + u"/";
  EXPECT_EQ(ctrl.clientDirectory(), folder);
  EXPECT_EQ(ctrl.radarColours()[1], 0x0000FFu);
  EXPECT_EQ(ctrl.differenceLists().map[2].size(), 1u);
  ASSERT_EQ(h.Put(u"MapFile", Variant::I2(2)), kS_OK);
  Variant height;
  ASSERT_EQ(h.Call(u"GetMapHeight", {Variant::I2(3 * 8 + 5), Variant::I2(1 * 8 + 2)}, &height), kS_OK);
  EXPECT_EQ(height.GetI2(), 42);
}

}  // namespace
}  // namespace orvane
