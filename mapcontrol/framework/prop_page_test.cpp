/*
 * Tests how a property page carries values between dialog fields and control properties. The
 * fixture joins a small control, its property access, a headless dialog and a page that binds
 * three fields. UpdateDialog fills the fields from the control, and ApplyChanges reads them back,
 * checks them and puts the changed ones. The control's setters log a name on every put, so a test
 * can tell an untouched property from one rewritten with an equal value.
 */
#include "mapcontrol/framework/prop_page.h"

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_dialog.h"
#include "mapcontrol/framework/ole_control.h"

namespace orvane {
namespace {

// A control with a property of each kind a page binds, counting puts.
class EditedControl : public COleControl {
 public:
  bool on = true;
  // Starts inside the page's range of -10 to 10, so a page opened and applied without an edit
  // passes its check.
  std::int16_t small = 3;
  // Does not fit 16 bits, so showing it correctly needs the 32-bit path.
  std::int32_t big = 70000;
  std::vector<std::u16string> puts;

  DispatchTable GetDispatchTable() const override;
  EventTable GetEventTable() const override { return {}; }
  MessageTable GetMessageTable() const override { return {}; }
  bool OnDraw(platform::DeviceContext*, const Rect&, const Rect&) override { return true; }
};

// The cast is unchecked. It holds because kEntries is handed out by EditedControl alone.
EditedControl& Self(COleControl& c) { return static_cast<EditedControl&>(c); }

const DispatchEntry kEntries[] = {
    {1, u"On", DispatchKind::Property, VarType::Bool, {}, 0, nullptr,
     [](COleControl& c) { return Variant::Bool(Self(c).on); },
     [](COleControl& c, const Variant& v) {
       Self(c).on = v.GetBool();
       Self(c).puts.push_back(u"On");
     },
     nullptr},
    {2, u"Small", DispatchKind::Property, VarType::I2, {}, 0, nullptr,
     [](COleControl& c) { return Variant::I2(Self(c).small); },
     [](COleControl& c, const Variant& v) {
       Self(c).small = v.GetI2();
       Self(c).puts.push_back(u"Small");
     },
     nullptr},
    {3, u"Big", DispatchKind::Property, VarType::I4, {}, 0, nullptr,
     [](COleControl& c) { return Variant::I4(Self(c).big); },
     [](COleControl& c, const Variant& v) {
       Self(c).big = v.GetI4();
       Self(c).puts.push_back(u"Big");
     },
     nullptr},
};
// Defined down here because the lambdas in kEntries need the complete class.
DispatchTable EditedControl::GetDispatchTable() const { return kEntries; }

// The ids must match those in DoDataExchange. The static text takes kNoControlId because no value
// is exchanged with it.
const DialogItemTemplate kItems[] = {
    {201, DialogItemKind::CheckBox, u"&On", 0, 0, 10, 10, kBsAutoCheckBox | kWsTabStop},
    {kNoControlId, DialogItemKind::StaticText, u"Small", 0, 12, 10, 8, kSsLeft},
    {202, DialogItemKind::Edit, u"", 10, 12, 10, 12, kWsBorder | kWsTabStop},
    {203, DialogItemKind::Edit, u"", 10, 24, 10, 12, kWsBorder | kWsTabStop},
};
const DialogTemplate kLayout = {100, kWsChild | kDsSetFont, 50, 40, u"MS Sans Serif", 8, kItems};

class TestPage : public COlePropertyPage {
 public:
  TestPage() : COlePropertyPage(100, 100) {}
  const Guid& GetClassID() const override { return kId; }
  void DoDataExchange(CDataExchange& dx) override {
    DDP_Check(dx, 201, m_on, u"On");
    DDX_Check(dx, 201, m_on);
    DDP_Text(dx, 202, m_small, u"Small");
    DDX_Text(dx, 202, m_small);
    // Must follow the DDX_Text call for the same member, since it checks the value just read: -10
    // passes, 11 is refused.
    DDV_MinMaxShort(dx, m_small, -10, 10);
    DDP_Text(dx, 203, m_big, u"Big");
    DDX_Text(dx, 203, m_big);
    // Stays last, after every field is read and checked. The second test relies on a bad field 203
    // leaving even a valid change to 201 unput.
    DDP_PostProcessing(dx);
  }

 private:
  static constexpr Guid kId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  std::int32_t m_on = 0;
  std::int16_t m_small = 0;
  std::int32_t m_big = 0;
};

struct Fixture {
  // Declared before `access`, which is built from it; members are initialized in declaration
  // order.
  EditedControl control;
  ControlPropertyAccess access{control};
  HeadlessDialog dialog{kLayout};
  TestPage page;
};

TEST(PropertyPageTest, OpensWithThePropertiesAndAppliesOnlyChangedValues) {
  Fixture f;
  f.page.UpdateDialog(f.dialog, f.access);
  EXPECT_TRUE(f.dialog.GetCheck(201));
  EXPECT_EQ(f.dialog.GetItemText(202), u"3");
  EXPECT_EQ(f.dialog.GetItemText(203), u"70000");

  f.dialog.SetItemText(203, u"5");
  ASSERT_TRUE(f.page.ApplyChanges(f.dialog, f.access));
  // Fields 201 and 202 were also read back, but they still hold their opening values and so must
  // not appear here.
  EXPECT_EQ(f.control.puts, std::vector<std::u16string>{u"Big"});
  EXPECT_EQ(f.control.big, 5);

  // Applying again without an edit writes nothing.
  f.control.puts.clear();
  // Passes only if field 203 is now compared with 5. Against the opening 70000 it would still look
  // changed and be put again.
  ASSERT_TRUE(f.page.ApplyChanges(f.dialog, f.access));
  EXPECT_TRUE(f.control.puts.empty());
  EXPECT_TRUE(f.dialog.errors().empty());
  EXPECT_TRUE(f.dialog.unknownIds().empty());
}

TEST(PropertyPageTest, FieldsParseAsWholeNumbersOfTheirWidthWithinTheirRange) {
  struct Case {
    const char* what;
    int id;
    std::u16string text;
    bool accepted;
    std::int32_t value;  // the property after apply, when accepted
  };
  // 11 fits 16 bits and fails only the range check, while 32768 already fails the width. The
  // smallest 32-bit value is written as a subtraction because the literal 2147483648 does not fit
  // an int. Refused cases leave `value` at 0, which is not read.
  const Case cases[] = {
      {"blanks around", 202, u" 7 ", true, 7},
      {"plus sign", 202, u"+7", true, 7},
      {"minus zero", 202, u"-0", true, 0},
      {"lower end of the range", 202, u"-10", true, -10},
      {"empty", 202, u"", false, 0},
      {"fraction", 202, u"1.5", false, 0},
      {"letters", 202, u"abc", false, 0},
      {"trailing letter", 202, u"7x", false, 0},
      {"a sign alone", 202, u"-", false, 0},
      {"above the range", 202, u"11", false, 0},
      {"beyond 16 bits", 202, u"32768", false, 0},
      {"largest 32-bit", 203, u"2147483647", true, 2147483647},
      {"smallest 32-bit", 203, u"-2147483648", true, -2147483647 - 1},
      {"beyond 32 bits", 203, u"2147483648", false, 0},
      {"many digits", 203, u"99999999999999999999999", false, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    // A new fixture for each case, so errors and logged puts from one case cannot leak into the
    // next.
    Fixture f;
    f.page.UpdateDialog(f.dialog, f.access);
    f.dialog.SetCheck(201, false);  // changed too, but applied only with the rest
    f.dialog.SetItemText(cs.id, cs.text);
    EXPECT_EQ(f.page.ApplyChanges(f.dialog, f.access), cs.accepted);
    if (cs.accepted) {
      EXPECT_TRUE(f.dialog.errors().empty());
      EXPECT_FALSE(f.control.on);
      EXPECT_EQ(cs.id == 202 ? f.control.small : f.control.big, cs.value);
    } else {
      // An ASSERT, because the lines below index the first error.
      ASSERT_EQ(f.dialog.errors().size(), 1u);
      EXPECT_EQ(f.dialog.errors()[0].id, cs.id);
      EXPECT_FALSE(f.dialog.errors()[0].message.empty());
      EXPECT_EQ(f.dialog.focus(), cs.id);
      EXPECT_TRUE(f.control.puts.empty());
    }
  }
}

}  // namespace
}  // namespace orvane
