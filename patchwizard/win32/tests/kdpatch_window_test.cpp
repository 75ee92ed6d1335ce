// Drives kdpatch.exe as a user would, through the Win32 API only: finds its
// window by caption, reads its controls' texts, states and colours (the
// colours from the pixels on the screen), clicks through the pages and saves
// a picture of each page.
//
//   kdpatch_window_test --kdpatch=PATH\kdpatch.exe --out=DIR [--report=FILE] [gtest flags]
//
// With --report, everything the test prints goes to FILE, ending in a line
// "RESULT 0" when all tests passed; a desktop started for the test may have no
// console to print to.

#include <windows.h>
#undef MessageBox

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "patchwizard/kdp_main.h"
#include "patchwizard/testing/temp_directory.h"
#include "patchwizard/ui/headless/headless_application.h"
#include "testing/win32/window_testing.h"

namespace orvane {
namespace {

using testing::Capture;
using testing::ClassName;
using testing::Descendants;
using testing::Image;
using testing::Narrow;
using testing::TempDirectory;
using testing::Text;
using testing::WaitUntil;

constexpr DWORD kTimeoutMs = testing::kWindowTimeoutMs;

std::wstring g_kdpatch;
std::wstring g_outDir;

const COLORREF kGreen = RGB(0, 128, 0);
const COLORREF kRed = RGB(255, 0, 0);

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring Quote(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// kdpatch.exe with this command line.
class Process : public testing::Process {
 public:
  explicit Process(const std::wstring& commandLine) : testing::Process(g_kdpatch, commandLine) {}
};

// The colour most of the window's pixels have: for a label, its background.
COLORREF Background(HWND hwnd) {
  const Image image = Capture(hwnd);
  std::map<COLORREF, int> counts;
  for (COLORREF pixel : image.pixels) ++counts[pixel];
  COLORREF best = CLR_INVALID;
  int bestCount = 0;
  for (const auto& [color, count] : counts) {
    if (count > bestCount) {
      best = color;
      bestCount = count;
    }
  }
  return best;
}

bool Shows(HWND hwnd, COLORREF color) {
  const Image image = Capture(hwnd);
  for (COLORREF pixel : image.pixels) {
    if (pixel == color) return true;
  }
  return false;
}

void SaveBitmap(HWND hwnd, const std::wstring& name) {
  ASSERT_TRUE(testing::SaveBitmap(testing::SettledCapture(hwnd), g_outDir + L"\\" + name));
}

// The wizard's window with its controls found by the identifiers the layout gives them.
class WizardWindow {
 public:
  explicit WizardWindow(HWND form) : m_form(form), m_model(m_application) {
    std::map<int, HWND> byId;
    for (HWND child : Descendants(form)) byId[GetDlgCtrlID(child)] = child;
    for (const auto& control : m_model.Components()) {
      const auto found = byId.find(control->Id());
      if (found != byId.end()) m_windows[control->Name()] = found->second;
    }
  }

  HWND Form() const { return m_form; }
  const TKDPMainForm& Model() const { return m_model; }
  HWND operator[](const std::string& name) const {
    const auto found = m_windows.find(name);
    return found == m_windows.end() ? nullptr : found->second;
  }

  void Click(const std::string& name) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW((*this)[name], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  void Type(const std::string& name, const std::wstring& text) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW((*this)[name], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
  }

  void ExpectText(const std::string& name, const std::wstring& text) const {
    SCOPED_TRACE(name);
    EXPECT_EQ(Narrow(Text((*this)[name])), Narrow(text));
  }
  // The label's text and, once painted, the colour behind it.
  void ExpectLabel(const std::string& name, const std::wstring& text, COLORREF color) const {
    SCOPED_TRACE(name);
    HWND label = (*this)[name];
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Narrow(Text(label)), Narrow(text));
    EXPECT_TRUE(WaitUntil([&] { return Background(label) == color; }, 5000))
        << std::hex << "background " << Background(label) << ", expected " << color;
    EXPECT_TRUE(Shows(label, GetSysColor(COLOR_WINDOWTEXT))) << "no text in the window-text colour";
  }
  void ExpectEnabled(const std::string& name, bool enabled) const {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsWindowEnabled((*this)[name]) != FALSE, enabled);
  }
  void ExpectPage(const std::string& page) const {
    for (const char* sheet : {"CheckHDTabSheet", "CheckCDTabSheet", "ApplyTabSheet"}) {
      SCOPED_TRACE(sheet);
      EXPECT_EQ(IsWindowVisible((*this)[sheet]) != FALSE, page == sheet);
    }
  }

 private:
  HWND m_form;
  ui::THeadlessApplication m_application{{u"kdpatch.exe"}};
  TKDPMainForm m_model;
  std::map<std::string, HWND> m_windows;
};

TEST(KDPatchWindowTest, StartUpErrorsShowOnlyTheirBox) {
  TempDirectory dir;
  const std::wstring missing = Wide(dir.Text("x.txt"));
  const struct {
    std::wstring arguments;
    std::wstring text;
  } cases[] = {
      {L"", L"Usage: kdpatch.exe kddfile [UOClientPath UOCDPath]"},
      {L" " + Quote(missing), missing + L" does not exist!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    Process process(L"kdpatch.exe" + c.arguments);
    ASSERT_TRUE(process.Started());
    HWND box = process.WaitForWindow(L"Error");
    ASSERT_NE(box, nullptr);
    std::vector<std::wstring> texts;
    int buttons = 0;
    for (HWND child : Descendants(box)) {
      const std::wstring kind = ClassName(child);
      if (_wcsicmp(kind.c_str(), L"Button") == 0) {
        ++buttons;
        EXPECT_EQ(GetDlgCtrlID(child), IDOK);
      } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
          const bool showsIcon =
              IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0;
          EXPECT_FALSE(showsIcon) << "an icon beside the text";
        } else if (!Text(child).empty()) {
          texts.push_back(Text(child));
        }
      }
    }
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(texts, std::vector<std::wstring>{c.text});
    EXPECT_EQ(process.FindWindowByCaption(L"Kelderan Patch 1"), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(process.WaitForExit(), 0u);
  }
}

TEST(KDPatchWindowTest, WizardShowsItsChecksAndStepsThroughThePages) {
  TempDirectory dir;
  dir.MakeFile("patch.kd2", 4);
  for (const char* name : {"client/StaIdx0.mul", "client/Statics0.mul", "client/Map0.mul",
                           "cd/StaIdx0.mul", "cd/Map0.mul"}) {
    dir.MakeFile(name, 8);
  }
  dir.MakeFile("cd/Statics0.mul", 19'171'873);
  const std::wstring map = Wide(dir.Text("client\\Map0.mul"));
  ASSERT_TRUE(SetFileAttributesW(map.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring client = Wide(dir.Text("client")) + L"\\";
  const std::wstring cd = Wide(dir.Text("cd"));

  Process process(L"kdpatch.exe " + Quote(Wide(dir.Text("patch.kd2"))) + L" " + Quote(client) +
                  L" " + Quote(cd));
  ASSERT_TRUE(process.Started());
  HWND form = process.WaitForWindow(L"Kelderan Patch 1");
  ASSERT_NE(form, nullptr);
  const WizardWindow wizard(form);

  // The window: fixed single border, minimize box only, the designed client area.
  const LONG style = GetWindowLongW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  RECT client_area;
  GetClientRect(form, &client_area);
  EXPECT_EQ(client_area.right, 461);
  EXPECT_EQ(client_area.bottom, 249);
  HWND owner = GetWindow(form, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(Narrow(Text(owner)), "Kelderan Patch");

  // Every control sits where the layout puts it, in the parent it names.
  for (const auto& control : wizard.Model().Components()) {
    SCOPED_TRACE(control->Name());
    HWND hwnd = wizard[control->Name()];
    ASSERT_NE(hwnd, nullptr);
    HWND parent = control->Parent() == &wizard.Model() ? form : wizard[control->Parent()->Name()];
    EXPECT_EQ(GetParent(hwnd), parent);
    if (control->Kind() == ui::ControlKind::TabSheet) continue;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, control->Left());
    EXPECT_EQ(rect.top, control->Top());
    if (control->Width() > 0) {
      EXPECT_EQ(rect.right - rect.left, control->Width());
      EXPECT_EQ(rect.bottom - rect.top, control->Height());
    } else {
      EXPECT_GT(rect.right - rect.left, 0);
      EXPECT_GT(rect.bottom - rect.top, 0);
    }
  }

  // Page 1: the read-only map file keeps Next disabled.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  wizard.ExpectPage("CheckHDTabSheet");
  wizard.ExpectText("UOClientPathEdit", client);
  wizard.ExpectLabel("UOClientPathLabel", L"The UO client is installed at: (i.e. C:\\UO)", face);
  wizard.ExpectLabel("UOClientStaIdxNameLabel", L"Staidx0.mul", face);
  wizard.ExpectLabel("UOClientStaIdxResultLabel", L"Found and writeable!", kGreen);
  wizard.ExpectLabel("UOClientStaticsResultLabel", L"Found and writeable!", kGreen);
  wizard.ExpectLabel("UOClientMapResultLabel", L"Found, but readonly!", kRed);
  wizard.ExpectText("UOClientResultsGroupBox", L"Results for current path");
  wizard.ExpectLabel("ActionLabel", L"Check current files", face);
  wizard.ExpectEnabled("UOClientTestButton", true);
  wizard.ExpectEnabled("NextButton", false);
  wizard.ExpectEnabled("FinishButton", false);
  SaveBitmap(form, L"kdpatch-page1.bmp");

  // Making the file writable is seen at "Test again".
  ASSERT_TRUE(SetFileAttributesW(map.c_str(), FILE_ATTRIBUTE_NORMAL));
  wizard.Click("UOClientTestButton");
  wizard.ExpectLabel("UOClientMapResultLabel", L"Found and writeable!", kGreen);
  wizard.ExpectEnabled("NextButton", true);

  // Editing the field re-runs the check.
  wizard.Type("UOClientPathEdit", client + L"missing");
  wizard.ExpectLabel("UOClientStaIdxResultLabel", L"Not found!", kRed);
  wizard.ExpectEnabled("NextButton", false);
  wizard.Type("UOClientPathEdit", client);
  wizard.ExpectLabel("UOClientStaIdxResultLabel", L"Found and writeable!", kGreen);
  wizard.ExpectEnabled("NextButton", true);

  // Page 2: a complete original CD.
  wizard.Click("NextButton");
  wizard.ExpectPage("CheckCDTabSheet");
  wizard.ExpectText("UOCDPathEdit", cd);
  wizard.ExpectLabel("UOCDStaIdxResultLabel", L"Found!", kGreen);
  wizard.ExpectLabel("UOCDStaticsResultLabel", L"Found!", kGreen);
  wizard.ExpectLabel("UOCDMapResultLabel", L"Found!", kGreen);
  wizard.ExpectLabel("UOCDTypeNameLabel", L"CD type", face);
  wizard.ExpectLabel("UOCDTypeResultLabel", L"Original (not T2A)", face);
  wizard.ExpectLabel("ActionLabel", L"Check for correct CD", face);
  wizard.ExpectEnabled("NextButton", true);
  wizard.ExpectEnabled("FinishButton", false);
  SaveBitmap(form, L"kdpatch-page2.bmp");

  // Page 3: nothing more to do but close the window.
  wizard.Click("NextButton");
  wizard.ExpectPage("ApplyTabSheet");
  wizard.ExpectLabel("ActionLabel", L"Apply the patch", face);
  wizard.ExpectEnabled("NextButton", false);
  wizard.ExpectEnabled("FinishButton", false);
  wizard.Click("NextButton");
  wizard.ExpectPage("ApplyTabSheet");
  SaveBitmap(form, L"kdpatch-page3.bmp");

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.WaitForExit(), 0u);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::wstring report;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&](const std::string& prefix) {
      return std::wstring(argument.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                          argument.end());
    };
    if (argument.rfind("--kdpatch=", 0) == 0) orvane::g_kdpatch = value("--kdpatch=");
    if (argument.rfind("--out=", 0) == 0) orvane::g_outDir = value("--out=");
    if (argument.rfind("--report=", 0) == 0) report = value("--report=");
  }
  if (!report.empty()) {
    _wfreopen(report.c_str(), L"w", stdout);
    setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (orvane::g_kdpatch.empty() || orvane::g_outDir.empty()) {
    std::printf("usage: kdpatch_window_test --kdpatch=EXE --out=DIR [--report=FILE]\n");
    return 2;
  }
  const int result = RUN_ALL_TESTS();
  std::printf("RESULT %d\n", result);
  return result;
}
