// Drives kdpatch.exe as a user would, through the Win32 API only: finds its
// window by caption, reads its controls' texts, states and colours (the
// colours from the pixels on the screen), clicks through the pages, types
// and presses keys through the system's input queue, and saves a picture of
// each page once it shows what the page should.
//
//   kdpatch_window_test --kdpatch=PATH\kdpatch.exe --out=DIR [--report=FILE] [gtest flags]
//
// With --report, everything the test prints goes to FILE, ending in a line
// "RESULT 0" when all tests passed; a desktop started for the test may have no
// console to print to.

#include <windows.h>
#undef MessageBox

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "patchwizard/kdp_main.h"
#include "base/testing/temp_dir.h"
#include "patchwizard/ui/headless/headless_application.h"
#include "testing/win32/window_testing.h"

namespace orvane {
namespace {

using testing::Capture;
using testing::ClassName;
using testing::Descendants;
using testing::Image;
using testing::Narrow;
using testing::TempDir;
using testing::Text;
using testing::WaitUntil;

constexpr DWORD kTimeoutMs = testing::kWindowTimeoutMs;
// Generous: a loaded machine may take long to start a program under Wine.
constexpr DWORD kStartTimeoutMs = 3 * testing::kWindowTimeoutMs;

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

  HWND WaitForWindow(const std::wstring& caption) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowByCaption(caption)) != nullptr; }, kStartTimeoutMs);
    return found;
  }
};

// The colour most of the window's pixels have: for a label, its background.
COLORREF Background(HWND hwnd) {
  const Image image = Capture(hwnd);
  std::map<COLORREF, int> counts;
  for (COLORREF pixel : image.pixels) ++counts[pixel];
  COLORREF best = CLR_INVALID;
  int bestCount = 0;
  for (const auto& [colour, count] : counts) {
    if (count > bestCount) {
      best = colour;
      bestCount = count;
    }
  }
  return best;
}

bool Shows(HWND hwnd, COLORREF colour) {
  const Image image = Capture(hwnd);
  for (COLORREF pixel : image.pixels) {
    if (pixel == colour) return true;
  }
  return false;
}

// Input through the system's queue, as the keyboard and the mouse give it:
// it goes to the foreground window and its focused control.
void SendKey(WORD key, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof(input));
}

void PressKey(WORD key, bool shift = false) {
  if (shift) {
    EXPECT_TRUE(testing::HoldModifier(VK_SHIFT, {GetForegroundWindow(), GetDesktopWindow()}))
        << "Shift did not stay down";
  }
  SendKey(key, true);
  SendKey(key, false);
  if (shift) SendKey(VK_SHIFT, false);
}

void TypeText(const std::wstring& text) {
  for (wchar_t character : text) {
    const SHORT key = VkKeyScanW(character);
    if (key == -1 || (key & 0x0600) != 0) {
      // Not on the keyboard without Ctrl or Alt: the character itself.
      INPUT input[2] = {};
      for (INPUT& one : input) {
        one.type = INPUT_KEYBOARD;
        one.ki.wScan = character;
        one.ki.dwFlags = KEYEVENTF_UNICODE;
      }
      input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
      SendInput(2, input, sizeof(INPUT));
      continue;
    }
    PressKey(static_cast<WORD>(key & 0xFF), (key & 0x0100) != 0);
  }
}

// Moves the mouse to a point of the screen, or presses or releases its left
// button there: every event carries its place, so that none lands where the
// pointer was before.
void SendMouse(POINT point, DWORD button) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>((point.x * 65535 + width / 2) / (width - 1));
  input.mi.dy = static_cast<LONG>((point.y * 65535 + height / 2) / (height - 1));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
  SendInput(1, &input, sizeof(input));
}

bool CursorAt(POINT point) {
  POINT cursor;
  return GetCursorPos(&cursor) && cursor.x == point.x && cursor.y == point.y;
}

// A left click at a point of the screen.
void ClickAt(POINT point) {
  SendMouse(point, 0);
  EXPECT_TRUE(WaitUntil([&] { return CursorAt(point); }));
  SendMouse(point, MOUSEEVENTF_LEFTDOWN);
  SendMouse(point, MOUSEEVENTF_LEFTUP);
}

// Puts the mouse in the screen's bottom right corner, away from where the
// wizard's window appears. A window that appears under the pointer is told
// where the display's pointer is, and that report could overtake a move
// made here afterwards.
void ParkMouse() {
  const POINT corner = {GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
  SendMouse(corner, 0);
  EXPECT_TRUE(WaitUntil([&] { return CursorAt(corner); }));
}

POINT CenterOf(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// What a saved picture must show: a label's background colour over most of
// the label's place in the picture, and its text in the window-text colour.
struct LabelColour {
  HWND label;
  COLORREF colour;
};

// Empty when the picture of `form` shows the form with these labels (and an
// active caption when `active`); otherwise what is wrong with it.
std::string CheckPicture(const Image& image, HWND form, const std::vector<LabelColour>& labels,
                         bool active) {
  if (image.pixels.empty()) return "no picture";
  std::map<COLORREF, std::size_t> counts;
  for (COLORREF pixel : image.pixels) ++counts[pixel];
  if (counts.size() < 4) return "the picture has " + std::to_string(counts.size()) + " colours";
  // Most of a form is its face.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  if (counts[face] * 2 < image.pixels.size()) return "the form's colour covers less than half";
  if (active) {
    const int captionBottom =
        std::min(image.height, GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION));
    bool painted = false;
    for (int y = 0; y < captionBottom && !painted; ++y) {
      for (int x = 0; x < image.width && !painted; ++x) {
        painted = image.At(x, y) == GetSysColor(COLOR_ACTIVECAPTION);
      }
    }
    if (!painted) return "the caption of the foreground window is not painted active";
  }
  RECT frame;
  GetWindowRect(form, &frame);
  char text[160];
  for (const LabelColour& expected : labels) {
    RECT rect;
    GetWindowRect(expected.label, &rect);
    OffsetRect(&rect, -frame.left, -frame.top);
    if (rect.left < 0 || rect.top < 0 || rect.right > image.width || rect.bottom > image.height ||
        IsRectEmpty(&rect)) {
      return "a label lies outside the picture";
    }
    std::size_t background = 0;
    bool hasText = false;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const COLORREF pixel = image.At(x, y);
        if (pixel == expected.colour) ++background;
        if (pixel == GetSysColor(COLOR_WINDOWTEXT)) hasText = true;
      }
    }
    const auto area = static_cast<std::size_t>((rect.right - rect.left) * (rect.bottom - rect.top));
    if (background * 2 < area || !hasText) {
      std::snprintf(text, sizeof(text), "label \"%s\" at %ld,%ld: %zu of %zu pixels in %06lx%s",
                    Narrow(Text(expected.label)).c_str(), rect.left, rect.top, background, area,
                    static_cast<unsigned long>(expected.colour), hasText ? "" : ", no text");
      return text;
    }
  }
  return {};
}

// A picture of the form once it shows what `labels` expect. The form is made
// to repaint itself, every child included, before this returns from the
// other process (RDW_UPDATENOW sends the paints); what it painted reaches
// the screen when its thread next waits for input, so the picture is taken
// again until it shows the form or the time is up.
Image PaintedCapture(HWND form, const std::vector<LabelColour>& labels, std::string* problem) {
  RedrawWindow(form, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DWORD processId = 0;
  GetWindowThreadProcessId(form, &processId);
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId)) {
    WaitForInputIdle(process, kTimeoutMs);
    CloseHandle(process);
  }
  Image image;
  WaitUntil([&] {
    image = Capture(form);
    // The foreground window's caption is painted active.
    *problem = CheckPicture(image, form, labels, GetForegroundWindow() == form);
    return problem->empty();
  });
  return image;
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
  DWORD Thread() const { return GetWindowThreadProcessId(m_form, nullptr); }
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

  // The window that has the keyboard focus in the wizard's thread.
  HWND Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(Thread(), &info) ? info.hwndFocus : nullptr;
  }
  std::string FocusName() const {
    const HWND focus = Focus();
    if (focus == nullptr) return "(nothing)";
    if (focus == m_form) return "(the form)";
    for (const auto& [name, hwnd] : m_windows) {
      if (hwnd == focus) return name;
    }
    return "(another window)";
  }
  // Waits until the focus is on the control of this name ("(the form)" for the form).
  void ExpectFocus(const std::string& name) const {
    EXPECT_TRUE(WaitUntil([&] { return FocusName() == name; }))
        << "the focus is on " << FocusName() << ", expected " << name;
  }
  // Exactly the focused button, if a button has the focus, shows the
  // default-button frame.
  void ExpectDefaultFrame(const std::string& focused) const {
    std::string framed;
    const bool right = WaitUntil([&] {
      framed.clear();
      for (const char* button : {"UOClientTestButton", "UOCDRecheckButton", "NextButton",
                                 "FinishButton"}) {
        const LONG type = GetWindowLongW((*this)[button], GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_DEFPUSHBUTTON) framed += (framed.empty() ? "" : " ") + std::string(button);
      }
      return framed == focused;
    });
    EXPECT_TRUE(right) << "the default-button frame is on \"" << framed << "\", expected \""
                       << focused << "\"";
  }
  // Waits until the edit field shows this text.
  void ExpectTyped(const std::string& name, const std::wstring& text) const {
    EXPECT_TRUE(WaitUntil([&] { return Text((*this)[name]) == text; }))
        << name << " shows \"" << Narrow(Text((*this)[name])) << "\"";
  }
  void MakeForeground() const {
    if (GetForegroundWindow() != m_form) SetForegroundWindow(m_form);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == m_form; }));
  }

  void ExpectText(const std::string& name, const std::wstring& text) const {
    SCOPED_TRACE(name);
    EXPECT_EQ(Narrow(Text((*this)[name])), Narrow(text));
  }
  // The label's text and, once painted, the colour behind it. Input that
  // changes them may still be on its way, so both are waited for.
  void ExpectLabel(const std::string& name, const std::wstring& text, COLORREF colour) const {
    SCOPED_TRACE(name);
    HWND label = (*this)[name];
    ASSERT_NE(label, nullptr);
    WaitUntil([&] { return Text(label) == text; });
    EXPECT_EQ(Narrow(Text(label)), Narrow(text));
    // A paint may be half on the screen: background and text are waited for together.
    const COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    WaitUntil([&] { return Background(label) == colour && Shows(label, textColour); });
    EXPECT_EQ(Background(label), colour)
        << std::hex << "background " << Background(label) << ", expected " << colour;
    EXPECT_TRUE(Shows(label, textColour)) << "no text in the window-text colour";
  }
  // Waits a while for the state, which input still on its way may change.
  void ExpectEnabled(const std::string& name, bool enabled) const {
    SCOPED_TRACE(name);
    WaitUntil([&] { return (IsWindowEnabled((*this)[name]) != FALSE) == enabled; });
    EXPECT_EQ(IsWindowEnabled((*this)[name]) != FALSE, enabled);
  }
  // Saves the picture of the form once it shows these labels in their
  // colours, and fails when it never does (the last picture is saved then).
  void SavePicture(const std::wstring& name,
                   const std::vector<std::pair<std::string, COLORREF>>& labels) const {
    std::vector<LabelColour> expected;
    for (const auto& [label, colour] : labels) {
      ASSERT_NE((*this)[label], nullptr) << label;
      expected.push_back({(*this)[label], colour});
    }
    std::string problem;
    const Image image = PaintedCapture(m_form, expected, &problem);
    EXPECT_TRUE(testing::SaveBitmap(image, g_outDir + L"\\" + name)) << Narrow(name);
    EXPECT_EQ(problem, "") << Narrow(name);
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

// The check of a saved picture rejects one that does not show a form.
TEST(KDPatchWindowTest, PictureCheckRejectsWhatIsNotAForm) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  auto picture = [](COLORREF fill, const std::vector<COLORREF>& spots) {
    Image image;
    image.width = 40;
    image.height = 30;
    image.pixels.assign(40 * 30, fill);
    for (std::size_t i = 0; i < spots.size(); ++i) image.pixels[i * 7] = spots[i];
    return image;
  };
  const struct {
    const char* what;
    Image image;
    bool accepted;
  } cases[] = {
      {"nothing", Image{}, false},
      {"all black", picture(RGB(0, 0, 0), {}), false},
      {"all the form's colour", picture(face, {}), false},
      {"black with a few colours", picture(RGB(0, 0, 0), {face, kGreen, kRed, RGB(1, 2, 3)}), false},
      {"the form's colour with a few others", picture(face, {RGB(0, 0, 0), kGreen, kRed}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckPicture(c.image, GetDesktopWindow(), {}, false).empty(), c.accepted);
  }
}

TEST(KDPatchWindowTest, StartUpErrorsShowOnlyTheirBox) {
  TempDir dir;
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
    ASSERT_TRUE(process.Started()) << "error " << process.StartError();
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
  TempDir dir;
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
  ASSERT_TRUE(process.Started()) << "error " << process.StartError();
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
  wizard.SavePicture(L"kdpatch-page1.bmp",
                     {{"UOClientPathLabel", face},
                      {"UOClientStaIdxNameLabel", face},
                      {"UOClientStaIdxResultLabel", kGreen},
                      {"UOClientStaticsResultLabel", kGreen},
                      {"UOClientMapResultLabel", kRed},
                      {"ActionLabel", face}});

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
  wizard.SavePicture(L"kdpatch-page2.bmp",
                     {{"UOCDPathLabel", face},
                      {"UOCDStaIdxResultLabel", kGreen},
                      {"UOCDStaticsResultLabel", kGreen},
                      {"UOCDMapResultLabel", kGreen},
                      {"UOCDTypeNameLabel", face},
                      {"UOCDTypeResultLabel", face},
                      {"ActionLabel", face}});

  // Page 3: nothing more to do but close the window.
  wizard.Click("NextButton");
  wizard.ExpectPage("ApplyTabSheet");
  wizard.ExpectLabel("ActionLabel", L"Apply the patch", face);
  wizard.ExpectEnabled("NextButton", false);
  wizard.ExpectEnabled("FinishButton", false);
  wizard.Click("NextButton");
  wizard.ExpectPage("ApplyTabSheet");
  wizard.SavePicture(L"kdpatch-page3.bmp", {{"ActionLabel", face}});

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.WaitForExit(), 0u);
}


// The wizard for someone who works it with the keyboard: the focus never gets
// lost, Tab and Shift+Tab reach the controls, Enter presses the focused button
// (and nothing in an edit field), Space still does.
TEST(KDPatchWindowTest, KeyboardReachesEveryControl) {
  TempDir dir;
  dir.MakeFile("patch.kd2", 4);
  for (const char* name : {"client/StaIdx0.mul", "client/Statics0.mul", "client/Map0.mul",
                           "cd/StaIdx0.mul", "cd/Statics0.mul", "cd/Map0.mul"}) {
    dir.MakeFile(name, 8);
  }
  dir.MakeDirectory("nothing");
  ParkMouse();
  const std::wstring client = Wide(dir.Text("client"));
  const std::wstring cd = Wide(dir.Text("cd"));
  const std::wstring nothing = Wide(dir.Text("nothing"));

  Process process(L"kdpatch.exe " + Quote(Wide(dir.Text("patch.kd2"))) + L" " + Quote(client) +
                  L" " + Quote(nothing));
  ASSERT_TRUE(process.Started()) << "error " << process.StartError();
  HWND form = process.WaitForWindow(L"Kelderan Patch 1");
  ASSERT_NE(form, nullptr);
  const WizardWindow wizard(form);
  wizard.MakeForeground();

  // Page 1 starts in the path field; Enter there presses nothing.
  wizard.ExpectPage("CheckHDTabSheet");
  wizard.ExpectFocus("UOClientPathEdit");
  wizard.ExpectDefaultFrame("");
  wizard.ExpectEnabled("NextButton", true);
  PressKey(VK_RETURN);
  PressKey(VK_TAB);
  wizard.ExpectFocus("UOClientTestButton");
  wizard.ExpectDefaultFrame("UOClientTestButton");
  wizard.ExpectPage("CheckHDTabSheet");
  wizard.ExpectText("UOClientPathEdit", client);

  // Tab to Next, Enter: page 2, whose failed check disables the focused Next;
  // the focus goes on to the path field.
  PressKey(VK_TAB);
  wizard.ExpectFocus("NextButton");
  wizard.ExpectDefaultFrame("NextButton");
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard["CheckCDTabSheet"]) != FALSE; }));
  wizard.ExpectPage("CheckCDTabSheet");
  wizard.ExpectEnabled("NextButton", false);
  wizard.ExpectFocus("UOCDPathEdit");
  wizard.ExpectDefaultFrame("");

  // Typing replaces the selected text and checks every new path.
  const std::wstring missing = cd + L"\\missing";
  TypeText(missing);
  wizard.ExpectTyped("UOCDPathEdit", missing);
  wizard.ExpectLabel("UOCDStaIdxResultLabel", L"Not found!", kRed);
  wizard.ExpectLabel("UOCDTypeResultLabel", L"Path not correct!", GetSysColor(COLOR_BTNFACE));

  // Tab goes round past the disabled buttons, Shift+Tab back.
  PressKey(VK_TAB);
  wizard.ExpectFocus("UOCDRecheckButton");
  wizard.ExpectDefaultFrame("UOCDRecheckButton");
  PressKey(VK_TAB);
  wizard.ExpectFocus("UOCDPathEdit");
  wizard.ExpectDefaultFrame("");
  PressKey(VK_TAB, true);
  wizard.ExpectFocus("UOCDRecheckButton");
  PressKey(VK_TAB, true);
  wizard.ExpectFocus("UOCDPathEdit");
  TypeText(cd);
  wizard.ExpectTyped("UOCDPathEdit", cd);
  wizard.ExpectLabel("UOCDMapResultLabel", L"Found!", kGreen);
  wizard.ExpectEnabled("NextButton", true);

  // A click on "Test again" gives it the focus and the frame; Enter then runs
  // the check again, and so does Space.
  ClickAt(CenterOf(wizard["UOCDRecheckButton"]));
  wizard.ExpectFocus("UOCDRecheckButton");
  wizard.ExpectDefaultFrame("UOCDRecheckButton");
  const std::wstring map = Wide(dir.Text("cd\\Map0.mul"));
  ASSERT_TRUE(DeleteFileW(map.c_str()));
  PressKey(VK_RETURN);
  wizard.ExpectLabel("UOCDMapResultLabel", L"Not found!", kRed);
  wizard.ExpectEnabled("NextButton", false);
  dir.MakeFile("cd/Map0.mul", 8);
  PressKey(VK_SPACE);
  wizard.ExpectLabel("UOCDMapResultLabel", L"Found!", kGreen);
  wizard.ExpectEnabled("NextButton", true);

  // Page 3 disables both buttons: the form itself keeps the keyboard.
  PressKey(VK_TAB);
  wizard.ExpectFocus("NextButton");
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard["ApplyTabSheet"]) != FALSE; }));
  wizard.ExpectPage("ApplyTabSheet");
  wizard.ExpectFocus("(the form)");
  wizard.ExpectDefaultFrame("");

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.WaitForExit(), 0u);
}

// Visible top-level windows of the wizard's process other than the form.
struct OtherWindowSearch {
  DWORD processId;
  HWND form;
  std::vector<std::string> found;
};

BOOL CALLBACK CollectOtherWindow(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<OtherWindowSearch*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  RECT rect;
  GetWindowRect(hwnd, &rect);
  if (processId == search->processId && hwnd != search->form && IsWindowVisible(hwnd) &&
      !IsRectEmpty(&rect)) {
    search->found.push_back("\"" + Narrow(Text(hwnd)) + "\"" +
                            (IsIconic(hwnd) ? " (minimised)" : ""));
  }
  return TRUE;
}

std::vector<std::string> OtherWindows(HWND form) {
  OtherWindowSearch search = {0, form, {}};
  GetWindowThreadProcessId(form, &search.processId);
  EnumWindows(CollectOtherWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Where a point of the form's frame answers `hit` (HTMINBUTTON, HTCAPTION...).
bool FindFramePart(HWND form, LRESULT hit, POINT* point) {
  RECT rect;
  GetWindowRect(form, &rect);
  for (int y = rect.top; y < rect.top + 40 && y < rect.bottom; y += 2) {
    for (int x = rect.right - 1; x >= rect.left; x -= 2) {
      DWORD_PTR answer = HTNOWHERE;
      SendMessageTimeoutW(form, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &answer);
      if (static_cast<LRESULT>(answer) == hit) {
        *point = {x, y};
        return true;
      }
    }
  }
  return false;
}

// The minimize box minimises the form itself, and no window of the
// application stands in for it; restored, the form has the focus where it was
// and typing reaches the field. (How a minimised window is shown and brought
// back by the mouse is the desktop's business, so the test restores it by the
// command the desktop would send.)
TEST(KDPatchWindowTest, MinimisingMinimisesTheForm) {
  TempDir dir;
  dir.MakeFile("patch.kd2", 4);
  ParkMouse();
  const std::wstring client = Wide(dir.Text("client"));
  Process process(L"kdpatch.exe " + Quote(Wide(dir.Text("patch.kd2"))) + L" " + Quote(client) +
                  L" " + Quote(Wide(dir.Text("cd"))));
  ASSERT_TRUE(process.Started()) << "error " << process.StartError();
  HWND form = process.WaitForWindow(L"Kelderan Patch 1");
  ASSERT_NE(form, nullptr);
  const WizardWindow wizard(form);
  wizard.MakeForeground();
  wizard.ExpectFocus("UOClientPathEdit");

  POINT minimizeBox;
  ASSERT_TRUE(FindFramePart(form, HTMINBUTTON, &minimizeBox));
  ClickAt(minimizeBox);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(form) != FALSE; })) << "the form is not minimised";
  EXPECT_EQ(OtherWindows(form), std::vector<std::string>{});
  EXPECT_FALSE(IsIconic(GetWindow(form, GW_OWNER)));

  // Restored (as the icon's menu does), the form has the keyboard again.
  PostMessageW(form, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(form) == FALSE; })) << "the form stays minimised";
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == form; }));
  EXPECT_EQ(OtherWindows(form), std::vector<std::string>{});
  wizard.ExpectFocus("UOClientPathEdit");
  PressKey(VK_END);
  TypeText(L"\\x");
  wizard.ExpectTyped("UOClientPathEdit", client + L"\\x");

  // The application window holds the taskbar button: minimising and
  // restoring it act on the form, and it never shows as a window itself.
  HWND application = GetWindow(form, GW_OWNER);
  ASSERT_NE(application, nullptr);
  PostMessageW(application, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(form) != FALSE; })) << "the form is not minimised";
  EXPECT_FALSE(IsIconic(application));
  EXPECT_EQ(OtherWindows(form), std::vector<std::string>{});
  PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(form) == FALSE; })) << "the form stays minimised";
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == form; }));
  wizard.ExpectFocus("UOClientPathEdit");
  TypeText(L"y");
  wizard.ExpectTyped("UOClientPathEdit", client + L"\\xy");

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(process.WaitForExit(), 0u);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool given = orvane::testing::ReadTestOptions(
      argc, argv, {{"--kdpatch=", &orvane::g_kdpatch}, {"--out=", &orvane::g_outDir}},
      "usage: kdpatch_window_test --kdpatch=EXE --out=DIR [--report=FILE]");
  if (!given) return 2;
  const int result = RUN_ALL_TESTS();
  std::printf("RESULT %d\n", result);
  return result;
}
