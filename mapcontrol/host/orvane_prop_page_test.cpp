// The "General" page against the control, as a host's property frame
// drives it: open, edit fields, apply.

#include "mapcontrol/host/orvane_prop_page.h"

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/headless/headless_dialog.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_resources.h"

namespace orvane {
namespace {

// Formats a number as the dialog shows it. Widening character by character is enough for digits
// and a minus sign.
std::u16string Text(int value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

// A control in a container with its page already open. The container is declared before the
// property access because members are built in that order and the access is constructed from the
// container's control.
struct Frame {
  Frame() : container(std::make_unique<COrvaneCtrl>(), 645, 483), access(container.control()) {
    page.UpdateDialog(dialog, access);
  }
  // The cast holds because the constructor put a COrvaneCtrl into the container.
  COrvaneCtrl& ctrl() { return static_cast<COrvaneCtrl&>(container.control()); }
  HeadlessContainer container;
  ControlPropertyAccess access;
  HeadlessDialog dialog{kPropPageDialog};
  COrvanePropPage page;
};

// Checks the page's fixed identity, which needs neither a control nor a dialog.
TEST(OrvanePropPageTest, ThePage) {
  COrvanePropPage page;
  EXPECT_EQ(page.GetDialogId(), 200);
  EXPECT_EQ(std::u16string(FindString(page.GetCaptionId())), u"General");
  EXPECT_EQ(page.GetHelpDescription(), u"Names to appear in the control");
  EXPECT_EQ(page.GetHelpFile(), u"ORVANE.HLP");
  EXPECT_EQ(page.GetHelpContext(), 0u);
  EXPECT_EQ(page.GetClassID(), kClsidOrvanePropPage);
}

// Every field of dialog 200 is bound, and nothing else is addressed.
TEST(OrvanePropPageTest, OpensWithTheControlsValuesInEveryField) {
  Frame f;
  EXPECT_FALSE(f.dialog.GetCheck(IDC_DRAWSTATICS));
  EXPECT_EQ(f.dialog.GetItemText(IDC_XCENTER), u"3584");
  EXPECT_EQ(f.dialog.GetItemText(IDC_YCENTER), u"2048");
  EXPECT_EQ(f.dialog.GetItemText(IDC_ZOOMLEVEL), u"0");
  EXPECT_EQ(f.dialog.GetItemText(IDC_MAPFILE), u"0");
  EXPECT_TRUE(f.dialog.unknownIds().empty());

  ASSERT_EQ(f.container.Put(u"DrawStatics", Variant::Bool(true)), kS_OK);
  ASSERT_EQ(f.container.Put(u"MapFile", Variant::I2(3)), kS_OK);
  // The dialog does not follow the control by itself; updating it reads the properties again. Map
  // 3 is 2560 x 2048, so the old centre lay outside in both directions and became (1280, 1024).
  f.page.UpdateDialog(f.dialog, f.access);
  EXPECT_TRUE(f.dialog.GetCheck(IDC_DRAWSTATICS));
  EXPECT_EQ(f.dialog.GetItemText(IDC_XCENTER), u"1280");
  EXPECT_EQ(f.dialog.GetItemText(IDC_YCENTER), u"1024");
  EXPECT_EQ(f.dialog.GetItemText(IDC_MAPFILE), u"3");
}

// Applying can succeed on the page while the control keeps or adjusts a value, so each case checks
// the control's own getters afterwards.
TEST(OrvanePropPageTest, ApplyGoesThroughTheControlsSetters) {
  struct Edit {
    int id;
    std::u16string text;
  };
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    std::int16_t x, y, zoom, map;
  };
  // The page allows 7168 and 4096 themselves, but positions on the map end at 7167 and 4095. Map
  // 70000 fits the page's 32-bit field but not the 16-bit property. In the last case the centre is
  // written first, so (2000, 1700) is accepted on the large map; map 2 is 2304 x 1600, so x stays
  // and y becomes 800.
  const Case cases[] = {
      {"x = 7168 passes the page, the control keeps its x", {{IDC_XCENTER, u"7168"}}, 3584, 2048, 0, 0},
      {"y = 4096 passes the page, the control keeps its y", {{IDC_YCENTER, u"4096"}}, 3584, 2048, 0, 0},
      {"x = 7167 is taken", {{IDC_XCENTER, u"7167"}}, 7167, 2048, 0, 0},
      {"zoom 99 becomes 8", {{IDC_ZOOMLEVEL, u"99"}}, 3584, 2048, 8, 0},
      {"map 7 is ignored by the control", {{IDC_MAPFILE, u"7"}}, 3584, 2048, 0, 0},
      {"map 70000 passes the page and cannot reach the control", {{IDC_MAPFILE, u"70000"}}, 3584, 2048, 0, 0},
      {"map 2 after the centre, in binding order",
       {{IDC_MAPFILE, u"2"}, {IDC_XCENTER, u"2000"}, {IDC_YCENTER, u"1700"}}, 2000, 800, 0, 2},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Frame f;
    for (const Edit& e : cs.edits) f.dialog.SetItemText(e.id, e.text);
    // True even where the control ignored the value: the result covers the page's own checks only.
    EXPECT_TRUE(f.page.ApplyChanges(f.dialog, f.access));
    EXPECT_TRUE(f.dialog.errors().empty());
    EXPECT_EQ(f.ctrl().GetXCenter(), cs.x);
    EXPECT_EQ(f.ctrl().GetYCenter(), cs.y);
    EXPECT_EQ(f.ctrl().GetZoomLevel(), cs.zoom);
    EXPECT_EQ(f.ctrl().GetMapFile(), cs.map);
    // The page shows the control's real values when it opens again.
    f.page.UpdateDialog(f.dialog, f.access);
    EXPECT_EQ(f.dialog.GetItemText(IDC_XCENTER), Text(cs.x));
  }
}

// One bad field has to block the whole apply, including fields that are valid.
TEST(OrvanePropPageTest, ARefusedFieldKeepsEveryValueUnapplied) {
  struct Case {
    const char* what;
    int id;
    std::u16string text;
  };
  // Just past each end of the centre's range, then text that cannot be read as the field's type.
  // An empty map number is refused and not taken as 0.
  const Case cases[] = {
      {"x = 7169", IDC_XCENTER, u"7169"},
      {"x = -1", IDC_XCENTER, u"-1"},
      {"y = 4097", IDC_YCENTER, u"4097"},
      {"x that is no number", IDC_XCENTER, u"12a"},
      {"zoom beyond 16 bits", IDC_ZOOMLEVEL, u"40000"},
      {"empty map number", IDC_MAPFILE, u""},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Frame f;
    // Clears the count so that a repaint seen below can come only from the apply.
    f.container.ResetCounters();
    // A valid change in the field bound first. If values were written while the fields were still
    // being read, this one would reach the control before the bad field was found.
    f.dialog.SetCheck(IDC_DRAWSTATICS, true);
    f.dialog.SetItemText(cs.id, cs.text);
    EXPECT_FALSE(f.page.ApplyChanges(f.dialog, f.access));
    // Reading stops at the first refused field: one message, with the focus moved to that field.
    ASSERT_EQ(f.dialog.errors().size(), 1u);
    EXPECT_EQ(f.dialog.errors()[0].id, cs.id);
    EXPECT_EQ(f.dialog.focus(), cs.id);
    EXPECT_FALSE(f.ctrl().GetDrawStatics());
    EXPECT_EQ(f.container.repaintRequests(), 0);
  }
}

TEST(OrvanePropPageTest, OnlyChangedFieldsAreWritten) {
  Frame f;
  f.container.ResetCounters();
  // Zoom is the setter that repaints even for its current value: an
  // untouched field must not reach it.
  EXPECT_TRUE(f.page.ApplyChanges(f.dialog, f.access));
  EXPECT_EQ(f.container.repaintRequests(), 0);
  f.dialog.SetCheck(IDC_DRAWSTATICS, true);
  EXPECT_TRUE(f.page.ApplyChanges(f.dialog, f.access));
  EXPECT_TRUE(f.ctrl().GetDrawStatics());
  // Exactly one repaint, from the check box. Writing the untouched zoom as well would have added
  // another.
  EXPECT_EQ(f.container.repaintRequests(), 1);
}

TEST(OrvanePropPageTest, TheDialogLayout) {
  // Ten controls; the five with ids are the bound fields, in tab order.
  ASSERT_EQ(kPropPageDialog.items.size(), 10u);
  std::vector<int> ids;
  for (const DialogItemTemplate& item : kPropPageDialog.items) {
    if (item.id != kNoControlId) ids.push_back(item.id);
    // Labels are the static texts, without an id or a tab stop; anything with an id must be an
    // editable field that the Tab key reaches.
    EXPECT_EQ(item.kind == DialogItemKind::StaticText, item.id == kNoControlId);
    EXPECT_EQ((item.styles & kWsTabStop) != 0, item.id != kNoControlId);
  }
  EXPECT_EQ(ids, (std::vector<int>{201, 202, 203, 204, 205}));
}

}  // namespace
}  // namespace orvane
