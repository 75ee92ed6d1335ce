/*
 * Drives the control mostly as a host would, by member name through a headless container, and then
 * reads its state directly to see what the call did. The invalidation test starts each case from a
 * settled control, so that one call accounts for whatever changed. Other tests begin with a new
 * control and rely on its defaults: centre 3584, 2048 at zoom 0. The last two build up overlays,
 * to destroy a control that still holds them and to reach the limit on their number.
 */
#include "mapcontrol/host/orvane_ctrl.h"

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"
#include "testing/hosted_control.h"

namespace orvane {
namespace {

// Paints once, takes the state as saved, and checks that the frame is valid
// and the modified flag clear.
struct Host : testing::HostedControl {
  // A failed assertion here leaves only this function: the calling test is marked as failed but
  // carries on with an unsettled control.
  void Settle() {
    HostedControl::Settle();
    ASSERT_TRUE(ctrl().frameValid());
    ASSERT_FALSE(ctrl().IsModified());
  }
};

// The default centre is the middle of map 0: 7168 / 2 = 3584 columns and 4096 / 2 = 2048 rows.
TEST(COrvaneCtrlTest, NewControl) {
  Host h;
  Variant v;
  struct Case { const char16_t* name; Variant want; };
  const Case cases[] = {
      {u"ReadyState", Variant::I4(1)}, {u"ZoomLevel", Variant::I2(0)},
      {u"xCenter", Variant::I2(3584)}, {u"yCenter", Variant::I2(2048)},
      {u"MapFile", Variant::I2(0)},    {u"DrawStatics", Variant::Bool(false)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(h.container.Get(c.name, &v), kS_OK);
    EXPECT_EQ(v, c.want);
  }
  // A new control counts as modified and has no frame, so a test that looks for either change has
  // to call Settle first.
  EXPECT_TRUE(h.ctrl().IsModified());
  EXPECT_FALSE(h.ctrl().frameValid());
  EXPECT_TRUE(h.ctrl().drawObjects().empty());
  EXPECT_TRUE(h.ctrl().drawRects().empty());
}

// Each call either invalidates (modified flag set, frame invalid, one
// repaint request) or changes nothing at all.
TEST(COrvaneCtrlTest, InvalidatesExactlyWhenTheImageChanges) {
  struct Case {
    const char* what;
    std::u16string member;
    std::uint16_t flags;
    std::vector<Variant> args;
    bool invalidates;
  };
  const std::uint16_t put = kDispatchPropertyPut, call = kDispatchMethod;
  // Some setters invalidate even when the value stays the same: zoom and map do, while the centre
  // and DrawStatics do not. A value out of range is clamped for zoom, which still repaints, but
  // ignored for the centre and the map. Columns 3584 and 3591 both lie in block 448 (3584 / 8 and
  // 3591 / 8), yet moving between them repaints, since the image follows the cell and not the
  // block.
  const Case cases[] = {
      {"zoom to current value", u"ZoomLevel", put, {Variant::I2(0)}, true},
      {"zoom clamped", u"ZoomLevel", put, {Variant::I2(100)}, true},
      {"x to current", u"xCenter", put, {Variant::I2(3584)}, false},
      {"x to map width", u"xCenter", put, {Variant::I2(7168)}, false},
      {"x to -1", u"xCenter", put, {Variant::I2(-1)}, false},
      {"x to width - 1", u"xCenter", put, {Variant::I2(7167)}, true},
      {"x within the same block", u"xCenter", put, {Variant::I2(3591)}, true},
      {"y to height", u"yCenter", put, {Variant::I2(4096)}, false},
      {"statics unchanged", u"DrawStatics", put, {Variant::Bool(false)}, false},
      {"statics on", u"DrawStatics", put, {Variant::Bool(true)}, true},
      {"map 4", u"MapFile", put, {Variant::I2(4)}, false},
      {"map -1", u"MapFile", put, {Variant::I2(-1)}, false},
      {"map current", u"MapFile", put, {Variant::I2(0)}, true},
      {"zoom in", u"ZoomIn", call, {}, true},
      {"zoom out", u"ZoomOut", call, {}, true},
      {"centre unchanged", u"SetCenter", call, {Variant::I2(3584), Variant::I2(2048)}, false},
      {"centre outside", u"SetCenter", call, {Variant::I2(5000), Variant::I2(5000)}, false},
      {"centre", u"SetCenter", call, {Variant::I2(10), Variant::I2(10)}, true},
      {"scroll bad direction", u"Scroll", call, {Variant::I2(8), Variant::I2(10)}, false},
      {"scroll zero", u"Scroll", call, {Variant::I2(2), Variant::I2(0)}, false},
      {"scroll", u"Scroll", call, {Variant::I2(2), Variant::I2(5)}, true},
      {"conversion", u"CtrlToMapX", call, {Variant::I2(5)}, false},
      {"centre block", u"GetCenterBlock", call, {}, false},
      {"rejected object", u"AddDrawObject", call,
       {Variant::I2(-1), Variant::I2(0), Variant::I2(1), Variant::I2(1), Variant::I4(0)}, false},
      {"object", u"AddDrawObject", call,
       {Variant::I2(1), Variant::I2(0), Variant::I2(1), Variant::I2(1), Variant::I4(0)}, true},
      {"remove objects from an empty list", u"RemoveDrawObjects", call, {}, true},
      {"remove object at -1", u"RemoveDrawObjectAt", call, {Variant::I4(-1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh control for each case keeps one call's zoom, centre or overlays from changing what
    // the next one does.
    Host h;
    h.Settle();
    Variant result;
    // Refused values also answer kS_OK, so a host learns of a refusal from the result or the
    // unchanged state and not from the status.
    ASSERT_EQ(h.container.InvokeByName(c.member, c.flags, c.args, &result), kS_OK);
    // This expects Settle to leave the count of repaint requests at zero, as the number is
    // compared outright and not as a difference.
    EXPECT_EQ(h.container.repaintRequests(), c.invalidates ? 1 : 0);
    EXPECT_EQ(h.ctrl().IsModified(), c.invalidates);
    EXPECT_EQ(h.ctrl().frameValid(), !c.invalidates);
  }
}

TEST(COrvaneCtrlTest, ConversionsUseTheControlSize) {
  Host h;
  Variant v;
  ASSERT_EQ(h.container.Call(u"CtrlToMapX", {Variant::I2(320)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(3584));
  // At zoom 0 one pixel is one cell: column 3301 is 3584 - 3301 = 283 cells left of the centre,
  // and 320 - 283 = 37.
  ASSERT_EQ(h.container.Call(u"MapToCtrlX", {Variant::I2(3301)}, &v), kS_OK);
  EXPECT_EQ(v, Variant::I2(37));
  std::int16_t x = 320, y = 240;
  ASSERT_EQ(h.container.Call(u"CtrlToMap", {Variant::RefI2(&x), Variant::RefI2(&y)}), kS_OK);
  EXPECT_EQ(x, 3584);
  EXPECT_EQ(y, 2048);
  // The references are both input and output, so x and y now hold the map cell and this call must
  // bring them back to the starting pixel.
  ASSERT_EQ(h.container.Call(u"MapToCtrl", {Variant::RefI2(&x), Variant::RefI2(&y)}), kS_OK);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  // A new width moves the centre pixel away from 320, so the same map column can no longer fall on
  // pixel 37.
  h.container.Resize(325, 483);
  ASSERT_EQ(h.container.Call(u"MapToCtrlX", {Variant::I2(3301)}, &v), kS_OK);
  EXPECT_NE(v, Variant::I2(37));
}

TEST(COrvaneCtrlTest, GetCenterWritesBothReferences) {
  Host h;
  // Both start at 0, a value the centre does not have, so a reference left unwritten or written in
  // the wrong order shows up.
  std::int16_t x = 0, y = 0;
  ASSERT_EQ(h.container.Call(u"GetCenter", {Variant::RefI2(&x), Variant::RefI2(&y)}), kS_OK);
  EXPECT_EQ(x, 3584);
  EXPECT_EQ(y, 2048);
}

// Run under the leak checker (the asan preset), this shows the destructor
// frees every overlay record and every difference list entry.
TEST(COrvaneCtrlTest, DestroyingAControlWithOverlaysAndDifferenceListsFreesThem) {
  testing::ClientBuilder client;
  for (const char* name : {"mapdifl0.mul", "mapdifl1.mul", "mapdifl2.mul", "mapdifl3.mul",
                           "stadifl0.mul", "stadifl1.mul", "stadifl2.mul", "stadifl3.mul"}) {
    client.DifferenceList(name, {4, 1, 9});
  }
  // Held by pointer so that the test decides when the control is destroyed.
  auto host = std::make_unique<Host>();
  ASSERT_EQ(host->container.Call(u"SetClientPath", {Variant::Str(client.ClientDirectory())}), kS_OK);
  // The lists are filled by the time SetClientPath returns; without this check the test could pass
  // with nothing to free.
  for (int map = 0; map < kMapCount; ++map) {
    ASSERT_EQ(host->ctrl().differenceLists().map[map].size(), 3u);
    ASSERT_EQ(host->ctrl().differenceLists().statics[map].size(), 3u);
  }
  for (std::int16_t i = 0; i < 20; ++i) {
    Variant index;
    ASSERT_EQ(host->container.Call(u"AddDrawObject", {Variant::I2(i), Variant::I2(i), Variant::I2(1),
                                                      Variant::I2(3), Variant::I4(255)}, &index), kS_OK);
    ASSERT_EQ(host->container.Call(u"AddDrawRect", {Variant::I2(i), Variant::I2(i), Variant::I2(4),
                                                    Variant::I2(4), Variant::I2(0), Variant::I4(255)}, &index), kS_OK);
  }
  // Taking one marker out of the middle covers a record freed by removal as well as those left to
  // the destructor.
  ASSERT_EQ(host->container.Call(u"RemoveDrawObjectAt", {Variant::I4(3)}), kS_OK);
  ASSERT_EQ(host->ctrl().drawObjects().size(), 19u);
  ASSERT_EQ(host->ctrl().drawRects().size(), 20u);
  host.reset();
}

// A host that adds markers or rectangles without end meets the documented
// count: the add past it returns -1, and the debug channel says why.
TEST(COrvaneCtrlTest, OverlaysPastTheirCountAreRefusedAndTheReasonReported) {
  // Declared before the container, so it is destroyed after the control that was given it.
  platform::testing::TestEnvironment environment;
  HeadlessContainer container(std::make_unique<COrvaneCtrl>(environment), 64, 64);
  auto& ctrl = static_cast<COrvaneCtrl&>(container.control());
  for (std::size_t i = 0; i < kMaxDrawObjects; ++i) ASSERT_GE(ctrl.AddDrawObject(5, 5, 1, 1, 0), 0);
  for (std::size_t i = 0; i < kMaxDrawRects; ++i) ASSERT_GE(ctrl.AddDrawRect(5, 5, 1, 1, 0, 0), 0);
  // Counted after the lists are full, so that notes made earlier do not matter and each refused
  // add must account for exactly one.
  const std::size_t notesBefore = environment.notes().size();
  Variant index;
  ASSERT_EQ(container.Call(u"AddDrawObject", {Variant::I2(5), Variant::I2(5), Variant::I2(1), Variant::I2(1),
                                              Variant::I4(0)}, &index), kS_OK);
  EXPECT_EQ(index.GetI4(), -1);
  ASSERT_EQ(container.Call(u"AddDrawRect", {Variant::I2(5), Variant::I2(5), Variant::I2(1), Variant::I2(1),
                                            Variant::I2(0), Variant::I4(0)}, &index), kS_OK);
  EXPECT_EQ(index.GetI4(), -1);
  // Fatal, because the next lines index the two new notes.
  ASSERT_EQ(environment.notes().size(), notesBefore + 2);
  EXPECT_NE(environment.notes()[notesBefore].find(u"1000000 markers"), std::u16string::npos);
  EXPECT_NE(environment.notes()[notesBefore + 1].find(u"1000000 rectangles"), std::u16string::npos);
  EXPECT_EQ(ctrl.drawObjects().size(), kMaxDrawObjects);
  // One removal makes room for one add, which gets the last position, 999999, again.
  EXPECT_TRUE(ctrl.RemoveDrawObjectAt(0));
  EXPECT_EQ(ctrl.AddDrawObject(5, 5, 1, 1, 0), static_cast<std::int32_t>(kMaxDrawObjects - 1));
}

}  // namespace
}  // namespace orvane
