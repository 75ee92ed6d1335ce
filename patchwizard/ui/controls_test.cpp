/*
 * Builds forms from one constant layout and checks construction, event binding, page switching,
 * change notices and what the headless user can reach. Handlers do no work here: BoundForm turns
 * each handler name into a closure that appends the name to a list, so a test reads events as
 * strings in firing order. Recorder does the same for the observer side. The form opens on page
 * Second, so First and the controls on it stay out of the user's reach until a test switches
 * pages.
 */
#include "patchwizard/ui/controls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "patchwizard/ui/headless/headless_application.h"

namespace orvane::ui {
namespace {

// The order of the TabSheet rows sets the page indexes: First is 0 and Second is 1. Field and
// Inner sit on First, while Note and Outer belong to the form itself, where no page can hide them.
constexpr ControlLayout kControls[] = {
    {ControlKind::PageControl, "Pages", "", 0, 0, 100, 100, u"", 0, "PagesChange"},
    {ControlKind::TabSheet, "First", "Pages", 0, 0, 0, 0, u"First page", -1, ""},
    {ControlKind::Edit, "Field", "First", 1, 2, 30, 21, u"initial", 0, "FieldChange"},
    {ControlKind::Button, "Inner", "First", 1, 30, 30, 25, u"Inner", 1, "InnerClick"},
    {ControlKind::TabSheet, "Second", "Pages", 0, 0, 0, 0, u"Second page", -1, ""},
    {ControlKind::Label, "Note", "", 0, 110, 0, 0, u"Note", -1, ""},
    {ControlKind::Button, "Outer", "", 50, 110, 30, 25, u"Outer", 1, "OuterClick"},
};

constexpr FormLayout kForm = {
    .name = "Form",
    .caption = u"Caption",
    .clientWidth = 120,
    .clientHeight = 140,
    .fontName = u"MS Sans Serif",
    .fontHeight = 11,
    .fontColour = clWindowText,
    .colour = clBtnFace,
    .minimizeBox = true,
    .activePage = "Second",
    .showHandler = "FormShow",
    .controls = kControls,
};

class Recorder : public FormObserver {
 public:
  void ControlChanged(TControl& control, ControlChange change) override {
    changes.push_back({control.Name(), change});
  }
  std::vector<std::pair<std::string, ControlChange>> changes;
};

// The closures keep the address of this object, so it has to stay where it was built; TForm cannot
// be copied, which rules out copies of BoundForm too.
struct BoundForm {
  BoundForm() {
    form.BindEvents([this](std::string_view name) -> TNotifyEvent {
      // The name is copied into the closure, which runs long after the view passed to the resolver
      // is gone.
      return [this, name = std::string(name)] { events.push_back(name); };
    });
  }
  TForm form{kForm};
  std::vector<std::string> events;
};

TEST(ControlsTest, FormIsBuiltFromItsLayout) {
  TForm form(kForm);
  EXPECT_EQ(form.Caption(), u"Caption");
  ASSERT_EQ(form.Components().size(), std::size(kControls));
  auto& field = form.Component<TEdit>("Field");
  EXPECT_EQ(field.Text(), u"initial");
  EXPECT_EQ(field.Parent(), form.FindComponent("First"));
  EXPECT_EQ(field.Left(), 1);
  EXPECT_EQ(field.Top(), 2);
  EXPECT_EQ(field.TabOrder(), 0);
  EXPECT_EQ(form.Component<TLabel>("Note").Colour(), clBtnFace);
  auto& pages = form.Component<TPageControl>("Pages");
  ASSERT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(pages.ActivePage(), form.FindComponent("Second"));
  EXPECT_EQ(form.FindComponent("Missing"), nullptr);
  // Field exists but is a TEdit, so the reference cast in Component throws; a wrong type is told
  // apart from an unknown name.
  EXPECT_THROW(form.Component<TButton>("Field"), std::bad_cast);
  EXPECT_NE(form.Component<TButton>("Inner").Id(), form.Component<TButton>("Outer").Id());
}

TEST(ControlsTest, BadLayoutsAreRejected) {
  // The first layout names a parent that no row has, the second puts a tab sheet directly on the
  // form instead of in a page control.
  const ControlLayout orphan[] = {
      {ControlKind::Label, "Orphan", "Nowhere", 0, 0, 0, 0, u"", -1, ""}};
  const ControlLayout loosePage[] = {
      {ControlKind::TabSheet, "Loose", "", 0, 0, 0, 0, u"", -1, ""}};
  for (std::span<const ControlLayout> controls :
       {std::span<const ControlLayout>(orphan), std::span<const ControlLayout>(loosePage)}) {
    FormLayout layout = kForm;
    // The copy of kForm still names Second as its active page, which these rows lack; clearing it
    // leaves the bad row as the cause of the exception.
    layout.activePage = "";
    layout.controls = controls;
    EXPECT_THROW(TForm{layout}, std::logic_error);
  }
}

TEST(ControlsTest, UnknownHandlerNamesAreRejected) {
  TForm form(kForm);
  // An empty function is how a resolver says that it does not know a name. One such answer is
  // enough, even though the other names resolve.
  EXPECT_THROW(form.BindEvents([](std::string_view name) -> TNotifyEvent {
    if (name == "InnerClick") return {};
    return [] {};
  }),
               std::logic_error);
}

TEST(ControlsTest, EditFiresChangeOnlyWhenTheTextChanges) {
  BoundForm bound;
  auto& field = bound.form.Component<TEdit>("Field");
  field.SetText(u"initial");
  EXPECT_TRUE(bound.events.empty());
  // Of these three calls the second repeats the current text, so two events are expected.
  field.SetText(u"");
  field.SetText(u"");
  field.SetText(u"x");
  EXPECT_EQ(bound.events, (std::vector<std::string>{"FieldChange", "FieldChange"}));
  EXPECT_EQ(field.Text(), u"x");
}

TEST(ControlsTest, OnlyTheUserSwitchingPagesFiresChange) {
  BoundForm bound;
  auto& pages = bound.form.Component<TPageControl>("Pages");
  pages.SetActivePage(bound.form.Component<TTabSheet>("First"));
  EXPECT_EQ(pages.ActivePageIndex(), 0);
  EXPECT_TRUE(bound.events.empty());
  // Index 0 is already active and 7 lies beyond the two pages, so neither call switches or fires.
  pages.SelectPageByUser(0);
  pages.SelectPageByUser(7);
  EXPECT_TRUE(bound.events.empty());
  pages.SelectPageByUser(1);
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_EQ(bound.events, std::vector<std::string>{"PagesChange"});
}

TEST(ControlsTest, ObserverHearsOfEveryChangeOnce) {
  TForm form(kForm);
  Recorder recorder;
  form.SetObserver(&recorder);
  auto& note = form.Component<TLabel>("Note");
  // Each setter runs twice with the same value, and the second call must stay silent.
  note.SetCaption(u"Other");
  note.SetCaption(u"Other");
  note.SetColour(clRed);
  note.SetColour(clRed);
  form.Component<TButton>("Outer").SetEnabled(false);
  form.Component<TButton>("Outer").SetEnabled(false);
  form.Component<TPageControl>("Pages").SetActivePage(form.Component<TTabSheet>("First"));
  using C = ControlChange;
  EXPECT_EQ(recorder.changes,
            (std::vector<std::pair<std::string, C>>{
                {"Note", C::Text}, {"Note", C::Colour}, {"Outer", C::Enabled}, {"Pages", C::ActivePage}}));
}

TEST(ControlsTest, HeadlessUserReachesOnlyShowingEnabledControls) {
  BoundForm bound;
  THeadlessApplication application({u"program"});
  auto& inner = bound.form.Component<TButton>("Inner");
  auto& outer = bound.form.Component<TButton>("Outer");
  auto& field = bound.form.Component<TEdit>("Field");
  EXPECT_FALSE(THeadlessApplication::Click(outer));  // the form is not shown yet
  application.Run(bound.form);
  EXPECT_EQ(bound.events, std::vector<std::string>{"FormShow"});
  EXPECT_TRUE(bound.form.FormShowing());
  EXPECT_FALSE(THeadlessApplication::Click(inner));  // on the page that is not active
  // The refused text must not reach the field: the same text typed later still counts as a change
  // and gives the single FieldChange in the final list.
  EXPECT_FALSE(THeadlessApplication::Type(field, u"typed"));
  EXPECT_TRUE(THeadlessApplication::Click(outer));
  outer.SetEnabled(false);
  EXPECT_FALSE(THeadlessApplication::Click(outer));
  bound.form.Component<TPageControl>("Pages").SetActivePage(bound.form.Component<TTabSheet>("First"));
  EXPECT_TRUE(THeadlessApplication::Click(inner));
  EXPECT_TRUE(THeadlessApplication::Type(field, u"typed"));
  EXPECT_EQ(bound.events,
            (std::vector<std::string>{"FormShow", "OuterClick", "InnerClick", "FieldChange"}));
}

TEST(ControlsTest, HeadlessRunShowsNothingAfterTermination) {
  TForm form(kForm);
  THeadlessApplication application({u"program"});
  // Ending the application inside the show handler falls between the two steps of Run, so the form
  // is never marked as showing.
  form.OnShow = [&] { application.Terminate(); };
  application.Run(form);
  EXPECT_TRUE(application.Terminated());
  EXPECT_FALSE(form.FormShowing());
  EXPECT_EQ(application.ParamCount(), 0);
  EXPECT_EQ(application.ParamStr(0), u"program");
  EXPECT_EQ(application.ParamStr(1), u"");
}

}  // namespace
}  // namespace orvane::ui
