// The form of the wizard as it was designed: positions and sizes in pixels at
// 96 dpi, children placed within their parent's client area.

#include "patchwizard/kdp_main.h"

namespace orvane {

namespace {

using ui::ControlKind;
using ui::ControlLayout;

// Marks a label's width and height as not laid down here. The form constructor copies the 0 into
// the control unchanged, so code that reads a label's size must not take it as a real extent.
constexpr int kAuto = 0;
// Labels and tab sheets have no place in the tab order. The value -1 keeps them apart from real
// positions, which start again at 0 within a parent: on the first two pages the edit has 0, the
// group box 1 and the button 2.
constexpr int kNoTab = -1;

// A parent must stand above its children, because the form looks its name up among the rows
// already built and throws when it finds none. The order of the tab sheets is also their page
// index, 0 to 2 from top to bottom. A handler name is accepted only on an edit, a page control or
// a button. The texts of the edits matter too: setting an edit to the text it already has runs no
// change handler.
constexpr ControlLayout kControls[] = {
    // kind, name, parent, left, top, width, height, text, tab order, handler
    {ControlKind::PageControl, "PageControl", "", 4, 4, 453, 185, u"", 0, "PageControlChange"},

    {ControlKind::TabSheet, "CheckHDTabSheet", "PageControl", 0, 0, 0, 0, u"Check current files",
     kNoTab, ""},
    {ControlKind::Label, "UOClientPathLabel", "CheckHDTabSheet", 8, 8, kAuto, kAuto,
     u"The UO client is installed at: (i.e. C:\\UO)", kNoTab, ""},
    {ControlKind::Edit, "UOClientPathEdit", "CheckHDTabSheet", 212, 8, 225, 21, u"UOClientPathEdit",
     0, "UOClientPathEditChange"},
    {ControlKind::GroupBox, "UOClientResultsGroupBox", "CheckHDTabSheet", 8, 40, 429, 93,
     u"Results for current path", 1, ""},
    {ControlKind::Label, "UOClientStaIdxNameLabel", "UOClientResultsGroupBox", 12, 20, kAuto, kAuto,
     u"Staidx0.mul", kNoTab, ""},
    {ControlKind::Label, "UOClientStaIdxResultLabel", "UOClientResultsGroupBox", 204, 20, kAuto,
     kAuto, u"UOClientStaIdxResultLabel", kNoTab, ""},
    {ControlKind::Label, "UOClientStaticsNameLabel", "UOClientResultsGroupBox", 12, 36, kAuto,
     kAuto, u"Statics0.mul", kNoTab, ""},
    {ControlKind::Label, "UOClientStaticsResultLabel", "UOClientResultsGroupBox", 204, 36, kAuto,
     kAuto, u"UOClientStaticsResultLabel", kNoTab, ""},
    {ControlKind::Label, "UOClientMapNameLabel", "UOClientResultsGroupBox", 12, 52, kAuto, kAuto,
     u"Map0.mul", kNoTab, ""},
    {ControlKind::Label, "UOClientMapResultLabel", "UOClientResultsGroupBox", 204, 52, kAuto, kAuto,
     u"UOClientMapResultLabel", kNoTab, ""},
    {ControlKind::Button, "UOClientTestButton", "CheckHDTabSheet", 360, 144, 77, 25, u"Test again",
     2, "UOClientTestButtonClick"},

    {ControlKind::TabSheet, "CheckCDTabSheet", "PageControl", 0, 0, 0, 0, u"Check for correct CD",
     kNoTab, ""},
    {ControlKind::Label, "UOCDPathLabel", "CheckCDTabSheet", 8, 8, kAuto, kAuto,
     u"The original UO files are at: (i.e. D:\\client)", kNoTab, ""},
    {ControlKind::Edit, "UOCDPathEdit", "CheckCDTabSheet", 212, 8, 225, 21, u"UOCDPathEdit", 0,
     "UOCDPathEditChange"},
    {ControlKind::GroupBox, "UOCDResultsGroupBox", "CheckCDTabSheet", 8, 40, 429, 97,
     u"Results for current path", 1, ""},
    {ControlKind::Label, "UOCDStaIdxNameLabel", "UOCDResultsGroupBox", 12, 20, kAuto, kAuto,
     u"Staidx0.mul", kNoTab, ""},
    {ControlKind::Label, "UOCDStaIdxResultLabel", "UOCDResultsGroupBox", 204, 20, kAuto, kAuto,
     u"UOCDStaIdxResultLabel", kNoTab, ""},
    {ControlKind::Label, "UOCDStaticsNameLabel", "UOCDResultsGroupBox", 12, 36, kAuto, kAuto,
     u"Statics0.mul", kNoTab, ""},
    {ControlKind::Label, "UOCDStaticsResultLabel", "UOCDResultsGroupBox", 204, 36, kAuto, kAuto,
     u"UOCDStaticsResultLabel", kNoTab, ""},
    {ControlKind::Label, "UOCDMapNameLabel", "UOCDResultsGroupBox", 12, 52, kAuto, kAuto,
     u"Map0.mul", kNoTab, ""},
    {ControlKind::Label, "UOCDMapResultLabel", "UOCDResultsGroupBox", 204, 52, kAuto, kAuto,
     u"UOCDMapResultLabel", kNoTab, ""},
    {ControlKind::Label, "UOCDTypeNameLabel", "UOCDResultsGroupBox", 12, 68, kAuto, kAuto,
     u"CD type", kNoTab, ""},
    {ControlKind::Label, "UOCDTypeResultLabel", "UOCDResultsGroupBox", 204, 68, kAuto, kAuto,
     u"UOCDTypeResultLabel", kNoTab, ""},
    {ControlKind::Button, "UOCDRecheckButton", "CheckCDTabSheet", 360, 144, 77, 25, u"Test again", 2,
     "UOCDRecheckButtonClick"},

    {ControlKind::TabSheet, "ApplyTabSheet", "PageControl", 0, 0, 0, 0, u"Apply the patch", kNoTab,
     ""},

    {ControlKind::Label, "ActionLabel", "", 4, 196, kAuto, kAuto, u"ActionLabel", kNoTab, ""},
    {ControlKind::Button, "NextButton", "", 296, 196, 77, 25, u"Next", 1, "NextButtonClick"},
    {ControlKind::Button, "FinishButton", "", 380, 196, 77, 25, u"Finish", 2, "FinishButtonClick"},
    {ControlKind::ProgressBar, "_ProgressBar", "", 4, 228, 453, 17, u"", 3, ""},
};

// The client size leaves 4 pixels around the outermost controls: 4 + 453 + 4 = 461 across, and the
// progress bar ends at 228 + 17 = 245, which gives 249 down. The active page must name a tab sheet
// of the table. It is only the designed state: the tests find the first page active once the form
// is shown.
constexpr ui::FormLayout kForm = {
    .name = "KDPMainForm",
    .caption = u"Kelderan Patch 1",
    .clientWidth = 461,
    .clientHeight = 249,
    .fontName = u"MS Sans Serif",
    .fontHeight = 11,
    .fontColour = ui::clWindowText,
    .colour = ui::clBtnFace,
    .minimizeBox = true,
    .activePage = "ApplyTabSheet",
    .showHandler = "FormShow",
    .controls = kControls,
};

}  // namespace

// Each control keeps the address of its row, so the table must outlive the forms built from it;
// its static storage duration sees to that.
const ui::FormLayout& KDPMainFormLayout() { return kForm; }

}  // namespace orvane
