// Saving and loading the control as its host does: through a property bag
// (a web page's parameters) or a document stream.

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/prop_bag_exchange.h"
#include "mapcontrol/framework/prop_stream_exchange.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/hosted_control.h"
#include "mapcontrol/host/orvane_ids.h"

namespace orvane {
namespace {

using Host = testing::HostedControl;

// A snapshot of the view for whole-value comparison. The map's width and height are not saved;
// they are included because they follow from the map number and show whether a load applied it.
struct ViewValues {
  bool drawStatics;
  std::int16_t xCenter, yCenter, zoomLevel, mapFile;
  std::int32_t mapWidth, mapHeight;
  friend bool operator==(const ViewValues&, const ViewValues&) = default;
};

// Lets gtest print readable values when a comparison of two snapshots fails.
std::ostream& operator<<(std::ostream& os, const ViewValues& v) {
  return os << "statics " << v.drawStatics << " centre (" << v.xCenter << ", " << v.yCenter
            << ") zoom " << v.zoomLevel << " map " << v.mapFile << " of " << v.mapWidth << " x "
            << v.mapHeight;
}

// Filled by position, so the order here must follow the fields of ViewValues.
ViewValues ValuesOf(const COrvaneCtrl& c) {
  const ViewState& v = c.view();
  return {v.DrawStatics(), v.XCenter(), v.YCenter(), v.ZoomLevel(), v.MapFile(), v.MapWidth(), v.MapHeight()};
}

// The centre is the middle of the default map: 7168 / 2 = 3584 and 4096 / 2 = 2048.
const ViewValues kNewControl = {false, 3584, 2048, 0, 0, 7168, 4096};

TEST(OrvanePersistenceTest, ANewControlSavedAtOnce) {
  Host h;
  MemoryPropertyBag bag;
  ASSERT_EQ(SaveToBag(h.ctrl(), bag), kS_OK);
  // The entries are compared in order, so this also fixes the sequence in which properties are
  // written. The version holds the major number in its high 16 bits: 1.0 is 0x00010000.
  const std::vector<MemoryPropertyBag::Entry> want = {
      {u"_Version", Variant::I4(0x00010000)}, {u"DrawStatics", Variant::Bool(false)},
      {u"xCenter", Variant::I2(3584)},        {u"yCenter", Variant::I2(2048)},
      {u"ZoomLevel", Variant::I2(0)},         {u"MapFile", Variant::I2(0)},
  };
  EXPECT_EQ(bag.entries(), want);

  Host loaded;
  // Moves the target away from the defaults first; otherwise a load that did nothing would pass.
  ASSERT_EQ(loaded.container.Put(u"ZoomLevel", Variant::I2(5)), kS_OK);
  ASSERT_EQ(LoadFromStream(loaded.ctrl(), SaveToStream(h.ctrl())), kS_OK);
  EXPECT_EQ(ValuesOf(loaded.ctrl()), kNewControl);
}

// Loads each set of stored values into a new control and compares the view that results, including
// values that are absent, out of range or unreadable.
TEST(OrvanePersistenceTest, LoadedValuesAreBroughtWithinTheLimits) {
  using Stored = std::vector<MemoryPropertyBag::Entry>;
  struct Case {
    const char* what;
    Stored stored;
    ViewValues want;
  };
  // Map 3 is 2560 wide, so x 3000 falls outside and becomes 2560 / 2 = 1280, while y 1000 fits and
  // stays. With only map 2 stored, the default centre (3584, 2048) comes from the old map, lies
  // outside 2304 x 1600 and becomes (1152, 800). Zoom is held within -4 to 8. Text is accepted
  // where it converts, with names in any case; "99999" exceeds 16 bits, so x takes its default.
  const Case cases[] = {
      {"nothing stored", {}, kNewControl},
      {"map 2 around (1000, 800)",
       {{u"MapFile", Variant::I2(2)}, {u"xCenter", Variant::I2(1000)}, {u"yCenter", Variant::I2(800)}},
       {false, 1000, 800, 0, 2, 2304, 1600}},
      {"map 3 around (3000, 1000)",
       {{u"MapFile", Variant::I2(3)}, {u"xCenter", Variant::I2(3000)}, {u"yCenter", Variant::I2(1000)}},
       {false, 1280, 1000, 0, 3, 2560, 2048}},
      {"zoom 30", {{u"ZoomLevel", Variant::I2(30)}}, {false, 3584, 2048, 8, 0, 7168, 4096}},
      {"zoom -20", {{u"ZoomLevel", Variant::I2(-20)}}, {false, 3584, 2048, -4, 0, 7168, 4096}},
      {"only map 2", {{u"MapFile", Variant::I2(2)}}, {false, 1152, 800, 0, 2, 2304, 1600}},
      {"a map number outside 0..3 stays and keeps the map size",
       {{u"MapFile", Variant::I2(7)}, {u"xCenter", Variant::I2(7000)}}, {false, 7000, 2048, 0, 7, 7168, 4096}},
      {"a negative centre", {{u"xCenter", Variant::I2(-1)}, {u"yCenter", Variant::I2(-2048)}}, kNewControl},
      {"a web page's text parameters",
       {{u"drawstatics", Variant::Str(u"True")}, {u"XCENTER", Variant::Str(u"100")},
        {u"yCenter", Variant::Str(u" 200 ")}, {u"ZoomLevel", Variant::Str(u"-2")},
        {u"MapFile", Variant::Str(u"1")}},
       {true, 100, 200, -2, 1, 7168, 4096}},
      {"unreadable values take their defaults",
       {{u"ZoomLevel", Variant::Str(u"deep")}, {u"xCenter", Variant::Str(u"99999")},
        {u"DrawStatics", Variant::Null()}},
       kNewControl},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    MemoryPropertyBag bag;
    for (const auto& [name, value] : cs.stored) bag.Write(name, value);
    Host h;
    ASSERT_EQ(LoadFromBag(h.ctrl(), bag), kS_OK);
    EXPECT_EQ(ValuesOf(h.ctrl()), cs.want);
    // A load is not an edit: the control stays unmodified, yet it has to drop its frame and ask
    // for one repaint.
    EXPECT_FALSE(h.ctrl().IsModified());
    EXPECT_FALSE(h.ctrl().frameValid());
    EXPECT_EQ(h.container.repaintRequests(), 1);
  }
}

// Uses values that differ from the defaults in every property, including a negative zoom, so a
// property lost or misread on the way shows up.
TEST(OrvanePersistenceTest, TheStreamRoundTripsWhatTheHostSet) {
  Host h;
  ASSERT_EQ(h.container.Put(u"MapFile", Variant::I2(2)), kS_OK);
  ASSERT_EQ(h.container.Call(u"SetCenter", {Variant::I2(1000), Variant::I2(800)}), kS_OK);
  ASSERT_EQ(h.container.Put(u"ZoomLevel", Variant::I2(-3)), kS_OK);
  ASSERT_EQ(h.container.Put(u"DrawStatics", Variant::Bool(true)), kS_OK);
  const std::vector<std::uint8_t> bytes = SaveToStream(h.ctrl());

  Host loaded;
  std::size_t consumed = 0;
  ASSERT_EQ(LoadFromStream(loaded.ctrl(), bytes, &consumed), kS_OK);
  // The reader must stop exactly at the end of what was written, neither short of it nor beyond.
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(ValuesOf(loaded.ctrl()), (ViewValues{true, 1000, 800, -3, 2, 2304, 1600}));
}

// A control that has painted and is loaded again shows the loaded state at
// its next paint.
TEST(OrvanePersistenceTest, LoadingAPaintedControlRecomposes) {
  Host h;
  h.Settle();
  // Without a valid frame beforehand, the check after the load would prove nothing.
  ASSERT_TRUE(h.ctrl().frameValid());
  MemoryPropertyBag bag;
  bag.Write(u"ZoomLevel", Variant::I2(2));
  ASSERT_EQ(LoadFromBag(h.ctrl(), bag), kS_OK);
  EXPECT_FALSE(h.ctrl().frameValid());
  EXPECT_TRUE(h.container.repaintPending());
  EXPECT_EQ(h.ctrl().GetZoomLevel(), 2);
}

// The source holds map 3 and the target zoom 4, so either a partly applied load or a fall back to
// defaults would change the snapshot.
TEST(OrvanePersistenceTest, ADamagedStreamLeavesTheControlAsItWas) {
  Host source;
  ASSERT_EQ(source.container.Put(u"MapFile", Variant::I2(3)), kS_OK);
  const std::vector<std::uint8_t> saved = SaveToStream(source.ctrl());
  std::vector<std::uint8_t> truncated(saved.begin(), saved.end() - 1);
  std::vector<std::uint8_t> flipped = saved;
  flipped[flipped.size() - 2] ^= 0x04;  // inside the value of "MapFile"

  // The two kinds of damage give different codes: a stream that ends early is a read fault, while
  // one of full length with a changed bit is reported as corrupt.
  for (const auto& [what, bytes, hr] : {std::tuple{"truncated", truncated, kSTG_E_READFAULT},
                                        std::tuple{"flipped", flipped, kSTG_E_DOCFILECORRUPT}}) {
    SCOPED_TRACE(what);
    Host h;
    ASSERT_EQ(h.container.Put(u"ZoomLevel", Variant::I2(4)), kS_OK);
    // Settled after the put, so the flag, frame and repaint checks below see only the failed load.
    h.Settle();
    const ViewValues before = ValuesOf(h.ctrl());
    EXPECT_EQ(LoadFromStream(h.ctrl(), bytes), hr);
    EXPECT_EQ(ValuesOf(h.ctrl()), before);
    EXPECT_TRUE(h.ctrl().frameValid());
    EXPECT_FALSE(h.ctrl().IsModified());
    EXPECT_EQ(h.container.repaintRequests(), 0);
  }
}

// First resets a control whose zoom, statics and centre were changed, then one that shows another
// map, where the result differs from a new control.
TEST(OrvanePersistenceTest, ResetGivesTheDefaults) {
  Host h;
  ASSERT_EQ(h.container.Put(u"ZoomLevel", Variant::I2(5)), kS_OK);
  ASSERT_EQ(h.container.Put(u"DrawStatics", Variant::Bool(true)), kS_OK);
  ASSERT_EQ(h.container.Call(u"SetCenter", {Variant::I2(10), Variant::I2(20)}), kS_OK);
  h.Settle();
  h.ctrl().OnResetState();
  EXPECT_EQ(ValuesOf(h.ctrl()), kNewControl);
  EXPECT_FALSE(h.ctrl().frameValid());
  EXPECT_TRUE(h.container.repaintPending());

  // The centre's defaults are taken from the map shown when the reset
  // begins, before the map number returns to 0.
  ASSERT_EQ(h.container.Put(u"MapFile", Variant::I2(2)), kS_OK);
  h.ctrl().OnResetState();
  // The centre is half of map 2, 2304 / 2 = 1152 and 1600 / 2 = 800, although the map is 0 again.
  // It lies inside the larger map, so nothing moves it to (3584, 2048).
  EXPECT_EQ(ValuesOf(h.ctrl()), (ViewValues{false, 1152, 800, 0, 0, 7168, 4096}));
}

TEST(OrvanePersistenceTest, FlagsAndPages) {
  Host h;
  // The control adds kPointerInactive to the base class's flags; kClipPaintDC comes from the base
  // and must survive.
  EXPECT_EQ(h.ctrl().GetControlFlags(), kClipPaintDC | kPointerInactive);
  ASSERT_EQ(h.ctrl().GetPropPageIDs().size(), 1u);
  EXPECT_EQ(h.ctrl().GetPropPageIDs()[0], kClsidOrvanePropPage);
}

}  // namespace
}  // namespace orvane
