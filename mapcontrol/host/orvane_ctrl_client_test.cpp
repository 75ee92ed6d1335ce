// The control's client files as a host reaches them: the client directory
// from the registry, SetClientPath, SetCustomMulPath, GetMapHeight.

#include <gtest/gtest.h>

#include <filesystem>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "mapcontrol/platform/text.h"
#include "base/testing/temp_dir.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;

class ControlClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessContainer> NewControl() {
    return std::make_unique<HeadlessContainer>(std::make_unique<COrvaneCtrl>(m_environment), 64, 64);
  }
  static COrvaneCtrl& Ctrl(HeadlessContainer& h) { return static_cast<COrvaneCtrl&>(h.control()); }

  static std::u16string PathOf(HeadlessContainer& h, std::int16_t index) {
    Variant v;
    EXPECT_EQ(h.Call(u"GetCustomMulPath", {Variant::I2(index)}, &v), kS_OK);
    return std::u16string(v.AsString());
  }

  platform::testing::TestEnvironment m_environment;
  platform::testing::FakeRegistry& m_registry = m_environment.registry();
};

TEST_F(ControlClientTest, ConstructionReadsTheClientFromTheRegistry) {
  m_registry.SetString(u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0", u"ExePath",
                       u"C:\\Game\\client.exe");
  auto h = NewControl();
  EXPECT_EQ(Ctrl(*h).clientDirectory(), u"C:\\Game\\");
  EXPECT_EQ(PathOf(*h, 0), u"C:\\Game\\map0.mul");
  EXPECT_EQ(PathOf(*h, 78), u"C:\\Game\\stadifl2.mul");
}

// Only Windows paths end their folder with a backslash, which the registry
// value is cut after.
TEST_F(ControlClientTest, ConstructionLoadsColoursAndListsFromTheRegisteredClient) {
  if (platform::PathSeparator() != u'\\') GTEST_SKIP() << "client folders from the registry are Windows paths";
  ClientBuilder client;
  client.RadarColours({0x0000, 0x7C00})
      .DifferenceList("mapdifl0.mul", {5, 3, 9})
      .DifferenceList("stadifl2.mul", {7, 7});
  m_registry.SetString(u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0", u"ExePath",
                       client.ClientDirectory() + u"client.exe");
  auto h = NewControl();
  EXPECT_EQ(Ctrl(*h).clientDirectory(), client.ClientDirectory());
  EXPECT_EQ(Ctrl(*h).radarColours()[1], 0x0000FFu);
  EXPECT_EQ(Ctrl(*h).differenceLists().map[0].size(), 3u);
  EXPECT_EQ(Ctrl(*h).differenceLists().statics[2].size(), 1u);
}

TEST_F(ControlClientTest, SetClientPathTakesEffectAndKeepsCustomPaths) {
  ClientBuilder client;
  client.RadarColours({0x0000, 0x001F}).DifferenceList("mapdifl1.mul", {1, 2});
  auto h = NewControl();
  EXPECT_EQ(PathOf(*h, 0), u"map0.mul");  // no registry entry: bare names
  ASSERT_EQ(h->Call(u"SetCustomMulPath", {Variant::I2(2), Variant::Str(u"elsewhere.mul")}), kS_OK);
  h->ResetCounters();

  // A directory without its trailing separator still forms the paths.
  std::u16string dir = client.ClientDirectory();
  dir.pop_back();
  ASSERT_EQ(h->Call(u"SetClientPath", {Variant::Str(dir)}), kS_OK);
  EXPECT_EQ(PathOf(*h, 0), client.ClientDirectory() + u"map0.mul");
  EXPECT_EQ(PathOf(*h, 2), u"elsewhere.mul");
  EXPECT_EQ(Ctrl(*h).radarColours()[1], 0xFF0000u);
  EXPECT_EQ(Ctrl(*h).differenceLists().map[1].size(), 2u);
  EXPECT_EQ(h->repaintRequests(), 1);
}

TEST_F(ControlClientTest, CustomPathsAndTheirRefusals) {
  auto h = NewControl();
  struct Case { std::int16_t index; std::u16string path; bool stored; };
  const Case cases[] = {
      {18, u"a.mul", true}, {30, u"b.mul", true}, {42, u"c.mul", true},
      {19, u"d.mul", false}, {29, u"e.mul", false}, {-1, u"f.mul", false},
      {79, u"g.mul", false}, {67, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::u16string before = PathOf(*h, c.index);
    Variant v;
    h->ResetCounters();
    ASSERT_EQ(h->Call(u"SetCustomMulPath", {Variant::I2(c.index), Variant::Str(c.path)}, &v), kS_OK);
    EXPECT_EQ(v, Variant::Bool(c.stored));
    EXPECT_EQ(PathOf(*h, c.index), c.stored ? c.path : before);
    EXPECT_EQ(h->repaintRequests(), 0);  // a path alone does not invalidate
  }
}

TEST_F(ControlClientTest, HeightFollowsTheCurrentMapAndItsDifferences) {
  ClientBuilder client;
  // Map 0 block 512 is cell (8..15, 0..7); cell (9, 3) is index 25.
  client.Map("map0.mul", MapFileBuilder(1024).SetCell(512, 25, {0x10, 12}))
      .Map("mapdif1.mul", MapFileBuilder(3).SetCell(2, 25, {0x10, -10}))
      .DifferenceList("mapdifl1.mul", {100, 101, 512});
  auto h = NewControl();
  ASSERT_EQ(h->Call(u"SetClientPath", {Variant::Str(client.ClientDirectory())}), kS_OK);
  Variant v;
  ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(12));
  ASSERT_EQ(h->Put(u"MapFile", Variant::I2(1)), kS_OK);
  ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(-10));
  ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(-1), Variant::I2(3)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(0));
}

// A caller the container declared untrusted (a page's script) can neither
// move the control to files of its choosing nor read them; the client the
// control already uses keeps working for it.
TEST_F(ControlClientTest, AnUntrustedCallerChangesNoPathButStillReadsTheClient) {
  ClientBuilder client, other;
  client.Map("map0.mul", MapFileBuilder(1024).SetCell(512, 25, {0x10, 12}))
      .File("staidx0.mul", {})
      .File("statics0.mul", {})
      .RadarColours(std::vector<std::uint16_t>(0x11, 0x7C00));
  other.Map("map0.mul", MapFileBuilder(1024).SetCell(512, 25, {0x10, 33}));
  auto h = NewControl();
  ASSERT_EQ(h->Call(u"SetClientPath", {Variant::Str(client.ClientDirectory())}), kS_OK);
  Ctrl(*h).SetCallerUntrusted(true);
  h->ResetCounters();

  Variant v;
  ExceptionInfo excep;
  EXPECT_EQ(h->InvokeByName(u"SetClientPath", kDispatchMethod, {Variant::Str(other.ClientDirectory())},
                            nullptr, &excep),
            kDISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, kCTL_E_PERMISSIONDENIED);
  EXPECT_NE(excep.description.find(u"untrusted"), std::u16string::npos);
  ASSERT_EQ(h->Call(u"SetCustomMulPath", {Variant::I2(0), Variant::Str(other.PathOf("map0.mul"))}, &v),
            kS_OK);
  EXPECT_EQ(v, Variant::Bool(false));
  EXPECT_EQ(Ctrl(*h).clientDirectory(), client.ClientDirectory());
  EXPECT_EQ(PathOf(*h, 0), client.PathOf("map0.mul"));
  EXPECT_EQ(h->repaintRequests(), 0);

  // The client's own map is still read and drawn.
  ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(12));
  ASSERT_EQ(h->Put(u"ZoomLevel", Variant::I2(4)), kS_OK);
  ASSERT_EQ(h->Call(u"SetCenter", {Variant::I2(9), Variant::I2(3)}), kS_OK);
  platform::MemoryDeviceContext dc = h->PaintToMemory();
  EXPECT_EQ(dc.Pixel(32, 32), 0x0000FFu) << "the tile's radar colour at the centre";

  // Trusted again, the same calls take effect.
  Ctrl(*h).SetCallerUntrusted(false);
  ASSERT_EQ(h->Call(u"SetCustomMulPath", {Variant::I2(0), Variant::Str(other.PathOf("map0.mul"))}, &v),
            kS_OK);
  EXPECT_EQ(v, Variant::Bool(true));
  ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(33));
  ASSERT_EQ(h->Call(u"SetClientPath", {Variant::Str(other.ClientDirectory())}), kS_OK);
  EXPECT_EQ(Ctrl(*h).clientDirectory(), other.ClientDirectory());
}

// The process's current folder is never a client for an untrusted caller.
// A client there (altitude 77, radar colours, a difference list) is read by
// a trusted host through bare names, an empty client directory, or a
// relative one; once the container declares its callers untrusted, the
// control opens none of it and drops what it had loaded from it.
TEST_F(ControlClientTest, TheCurrentFolderIsNoClientForAnUntrustedCaller) {
  struct Case {
    const char* what;
    const char16_t* clientPath;  // set by the trusted host; null: none (the registry has no client)
  };
  const Case cases[] = {{"no client registered", nullptr}, {"a relative client path", u"game"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir folder;
    std::filesystem::create_directory(folder.path() / "game");
    ClientBuilder client(c.clientPath ? folder.path() / "game" : folder.path());
    client.Map("map0.mul", MapFileBuilder(1024).SetCell(512, 25, {0x10, 77}))
        .File("staidx0.mul", {})
        .File("statics0.mul", {})
        .RadarColours(std::vector<std::uint16_t>(0x11, 0x7C00))
        .DifferenceList("mapdifl0.mul", {5, 3, 9});
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());

    auto h = NewControl();
    if (c.clientPath) {
      ASSERT_EQ(h->Call(u"SetClientPath", {Variant::Str(c.clientPath)}), kS_OK);
    }
    Variant v;
    // A trusted host keeps what it always had.
    ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
    EXPECT_EQ(v, Variant::I2(77));
    EXPECT_EQ(Ctrl(*h).radarColours()[0x10], 0x0000FFu);
    EXPECT_EQ(Ctrl(*h).differenceLists().map[0].size(), 3u);

    Ctrl(*h).SetCallerUntrusted(true);
    EXPECT_EQ(Ctrl(*h).radarColours()[0x10], 0u) << "colours from bare names are dropped";
    EXPECT_EQ(Ctrl(*h).differenceLists().map[0].size(), 0u) << "lists from bare names are dropped";
    const std::uint64_t opens = m_environment.opens();
    ASSERT_EQ(h->Call(u"GetMapHeight", {Variant::I2(9), Variant::I2(3)}, &v), kS_OK);
    EXPECT_EQ(v, Variant::I2(0));
    ASSERT_EQ(h->Put(u"ZoomLevel", Variant::I2(4)), kS_OK);
    ASSERT_EQ(h->Call(u"SetCenter", {Variant::I2(9), Variant::I2(3)}), kS_OK);
    platform::MemoryDeviceContext dc = h->PaintToMemory();
    EXPECT_EQ(dc.Pixel(32, 32), 0u) << "nothing drawn from the current folder";
    EXPECT_EQ(m_environment.opens(), opens) << "no file opened for the untrusted caller";

    h.reset();
    std::filesystem::current_path(previous);
  }
}

}  // namespace
}  // namespace orvane
