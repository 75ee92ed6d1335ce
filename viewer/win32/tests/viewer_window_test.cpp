// Drives orvane-viewer.exe as a user would: real input through the
// system's input queue (pointer moves, button presses, the wheel, keys),
// its menus, its save dialog; reads its status bar and compares what the
// screen shows of the map, pixel for pixel, with orvane-render of the same
// view. A picture of the window is saved for every step.
//
//   viewer_window_test --viewer=EXE --render=EXE --out=DIR [--report=FILE] [gtest flags]
//
// With --report, everything the test prints goes to FILE, ending in a line
// "RESULT 0" when all tests passed.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "base/testing/temp_dir.h"
#include "testing/client_builder.h"
#include "testing/win32/window_testing.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::Image;
using testing::MapFileBuilder;
using testing::Narrow;
using testing::StaticsBuilder;
using testing::Text;
using testing::WaitUntil;

std::wstring g_viewer;
std::wstring g_render;
std::wstring g_outDir;

constexpr DWORD kStartTimeoutMs = 90000;
constexpr const wchar_t* kClientKey = L"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0";
enum StatusPart { kMapPart, kZoomPart, kCentrePart, kCellPart, kHeightPart };

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
// A quoted command-line argument; a folder loses its trailing backslash,
// which would escape the closing quote.
std::wstring Quote(std::wstring text) {
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  return L"\"" + text + L"\"";
}

// Maps 2 and 3 with patterned areas around cell (1000, 800), terrain
// heights that change from block to block, a few statics on map 2, sixteen
// radar colours for terrain and three for statics. Map 0 has no files.
// With `packed`, the map files are in the packed containers of current
// clients ("map2LegacyMUL.uop"), their chunks compressed.
void WriteClient(ClientBuilder& client, bool packed = false) {
  struct MapOfClient {
    const char* map;
    const char* index;
    const char* statics;
    std::uint32_t blocksAcross, blocksDown;
    int pattern;
  };
  for (const MapOfClient m : {MapOfClient{"map2.mul", "staidx2.mul", "statics2.mul", 288, 200, 3},
                              MapOfClient{"map3.mul", "staidx3.mul", "statics3.mul", 320, 256, 5}}) {
    MapFileBuilder map(m.blocksAcross * m.blocksDown, MapCell{0, 0});
    StaticsBuilder statics(m.blocksAcross * m.blocksDown);
    for (std::uint32_t bx = 125 - 40; bx <= 125 + 40; ++bx) {
      for (std::uint32_t by = 100 - 30; by <= 100 + 30; ++by) {
        const std::uint32_t block = bx * m.blocksDown + by;
        const auto altitude = static_cast<std::int8_t>(static_cast<int>((bx * 7 + by * 3) % 50) - 25);
        map.FillBlock(block, MapCell{static_cast<std::uint16_t>(1 + (bx * m.pattern + by) % 14), altitude});
        map.SetCell(block, static_cast<int>((bx + by) % 64), MapCell{15, static_cast<std::int8_t>(altitude + 40)});
        if (m.pattern == 3 && (bx + 2 * by) % 5 == 0) {
          statics.Add(block, StaticRecord{static_cast<std::uint16_t>(1 + bx % 3), 3, 4, 0, 0});
        }
      }
    }
    if (packed) {
      const int number = m.map[3] - '0';
      tools::PackOptions options;
      options.zlib = true;
      options.chunkLength = 4096 * 196 / 4;
      client.File(tools::PackedMapFileName(number), tools::PackMapFile(map.bytes(), number, options));
    } else {
      client.Map(m.map, map);
    }
    client.Statics(m.index, m.statics, statics);
  }
  std::vector<std::uint16_t> colours(0x4004, 0);
  for (std::uint16_t i = 0; i < 16; ++i) {
    colours[i] = static_cast<std::uint16_t>(((i * 2) << 10) | ((31 - i * 2) << 5) | ((i * 7) % 32));
  }
  colours[0x4001] = 0x7FFF;
  colours[0x4002] = 0x03E0;
  colours[0x4003] = 0x7C1F;
  client.RadarColours(colours);
}

// What the map shows, as orvane-render is told it.
struct View {
  int map = 2;
  int x = 1000, y = 800;
  int zoom = 1;
  bool statics = false;
  std::vector<std::string> objects;  // "X,Y,TYPE,SIZE,COLOR"
};

// Runs a program with its output in a file; the output, or nothing when it
// failed or did not end.
std::optional<std::string> RunForOutput(const std::wstring& program, const std::wstring& arguments) {
  testing::TempDir temp;
  const std::filesystem::path outPath = temp.path() / "out.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileW(outPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  std::wstring line = Quote(program) + L" " + arguments;
  const bool started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &info) != 0;
  CloseHandle(out);
  if (!started) return std::nullopt;
  const bool ended = WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  if (!ended) TerminateProcess(info.hProcess, 1);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  std::ifstream in(outPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (!ended || code != 0) {
    ADD_FAILURE() << "orvane-render failed: " << text;
    return std::nullopt;
  }
  return text;
}

// A picture file decoded as screen colours.
Image Decode(const std::wstring& path) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgb = stbi_load(Narrow(path).c_str(), &w, &h, &channels, 3);
  Image image;
  if (rgb == nullptr) return image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < w * h; ++i) image.pixels.push_back(RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
  stbi_image_free(rgb);
  return image;
}

// orvane-render's picture of `view` at `width` x `height`, decoded the same way.
Image RenderExactly(const std::wstring& client, const View& view, int width, int height) {
  testing::TempDir temp;
  const std::wstring png = (temp.path() / "view.png").wstring();
  std::wstring arguments = L"--client " + Quote(client) + L" --map " + std::to_wstring(view.map) + L" --center " +
                           std::to_wstring(view.x) + L"," + std::to_wstring(view.y) + L" --zoom " +
                           std::to_wstring(view.zoom) + L" --size " + std::to_wstring(width) + L"x" +
                           std::to_wstring(height) + L" -o " + Quote(png);
  if (view.statics) arguments += L" --statics";
  for (const std::string& object : view.objects) arguments += L" --object " + Wide(object);
  if (!RunForOutput(g_render, arguments)) return Image{};
  return Decode(png);
}

// The top-left `width` x `height` pixels of `image`.
Image Crop(const Image& image, int width, int height) {
  Image part;
  if (width > image.width || height > image.height) return part;
  part.width = width;
  part.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) part.pixels.push_back(image.At(x, y));
  }
  return part;
}

int WholeBlocks(int pixels) { return (pixels + 7) / 8 * 8; }

// What the viewer shows in a map area of `width` x `height` pixels: the
// control is given whole blocks and the area shows its top-left part.
Image Render(const std::wstring& client, const View& view, int width, int height) {
  return Crop(RenderExactly(client, view, WholeBlocks(width), WholeBlocks(height)), width, height);
}

int Differing(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

int RenderHeight(const std::wstring& client, int map, int x, int y) {
  const auto out = RunForOutput(g_render, L"--client " + Quote(client) + L" --map " + std::to_wstring(map) +
                                              L" --height " + std::to_wstring(x) + L"," + std::to_wstring(y));
  int height = -9999;
  if (out) std::sscanf(out->c_str(), "height %*d,%*d: %d", &height);
  return height;
}

// The cell under control pixel (px, py) of a view at zoom level 0 or above:
// the map is placed by its origin block, half the whole blocks of the
// frame to the left of and above the centre block; the control has the map
// area's size in whole blocks.
std::pair<int, int> CellAt(const View& view, int width, int height, int px, int py) {
  const int scale = 1 << view.zoom;
  const int blocksAcross = WholeBlocks(width) / (8 * scale);
  const int blocksDown = WholeBlocks(height) / (8 * scale);
  return {8 * (view.x / 8 - blocksAcross / 2) + px / scale, 8 * (view.y / 8 - blocksDown / 2) + py / scale};
}

void Key(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof(input));
}

// Presses `key`, with `modifier` held when it is not 0, in the foreground
// window.
void Press(WORD key, WORD modifier = 0) {
  if (modifier != 0) {
    EXPECT_TRUE(testing::HoldModifier(modifier, {GetForegroundWindow(), GetDesktopWindow()}))
        << "the modifier " << modifier << " did not stay down";
  }
  Key(key, true);
  Key(key, false);
  if (modifier != 0) Key(modifier, false);
}

// Pointer input at screen position `point`: the position travels in the
// same input as the buttons, so a click lands where it was aimed whatever
// other moves the system still has queued.
void Pointer(POINT point, DWORD buttons = 0, DWORD data = 0) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute positions are in 65536ths of the screen, rounded down.
  input.mi.dx = static_cast<LONG>(((static_cast<LONGLONG>(point.x) << 16) + width - 1) / width);
  input.mi.dy = static_cast<LONG>(((static_cast<LONGLONG>(point.y) << 16) + height - 1) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  input.mi.mouseData = data;
  SendInput(1, &input, sizeof(input));
}

// A popup menu of the process is open.
bool MenuOpen() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu);
}

// orvane-viewer.exe running, with its windows.
class Viewer {
 public:
  // With `place`, the window is put at a known place and size.
  Viewer(const std::wstring& settings, const std::wstring& client, bool place = true)
      : m_client(client),
        m_process(g_viewer, L"orvane-viewer.exe /settings " + Quote(settings)) {
    if (!m_process.Started()) return;
    // The first start in a prefix brings up COM's services as well: on a
    // loaded machine that takes a while. The title names the client, so
    // the window is found by its class.
    WaitUntil([&] {
      for (HWND window : testing::TopLevelWindows(m_process)) {
        if (testing::ClassName(window) == L"OrvaneViewer") m_frame = window;
      }
      return m_frame != nullptr;
    }, kStartTimeoutMs);
    if (m_frame == nullptr) return;
    DWORD processId = 0;
    GetWindowThreadProcessId(m_frame, &processId);
    m_handle = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                           FALSE, processId);
    if (place) SetWindowPos(m_frame, HWND_TOP, 0, 0, 660, 520, SWP_SHOWWINDOW);
    SetForegroundWindow(m_frame);
    WaitUntil([&] {
      for (HWND child : testing::Descendants(m_frame)) {
        const std::wstring kind = testing::ClassName(child);
        if (kind == L"OrvaneViewerMap") m_host = child;
        if (kind == L"msctls_statusbar32") m_status = child;
        if (GetDlgCtrlID(child) == 210) m_message = child;
      }
      if (m_host != nullptr) {
        m_map = GetWindow(m_host, GW_CHILD);
        m_area = GetParent(m_host);
      }
      return m_map != nullptr && m_status != nullptr && m_message != nullptr;
    }, kStartTimeoutMs);
  }
  ~Viewer() {
    if (m_handle != nullptr) CloseHandle(m_handle);
  }

  bool Ready() const { return m_map != nullptr; }
  HWND frame() const { return m_frame; }
  HWND map() const { return m_map; }
  const testing::Process& process() const { return m_process; }

  bool ShowsMap() const { return IsWindowVisible(m_host) && !IsWindowVisible(m_message); }
  std::wstring Message() const { return IsWindowVisible(m_message) ? Text(m_message) : L""; }
  // The map area: what shows of the control.
  int Width() const { return ClientSize(m_area).right; }
  int Height() const { return ClientSize(m_area).bottom; }
  // The control itself, in whole blocks.
  int ControlWidth() const { return ClientSize(m_map).right; }
  int ControlHeight() const { return ClientSize(m_map).bottom; }
  std::wstring Title() const { return Text(m_frame); }
  RECT Place() const {
    RECT rect{};
    GetWindowRect(m_frame, &rect);
    return rect;
  }

  // A part of the status bar, read through a buffer in the viewer's memory.
  std::wstring Status(int part) const {
    constexpr std::size_t kChars = 256;
    void* remote = VirtualAllocEx(m_handle, nullptr, kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    if (remote == nullptr) return L"?";
    DWORD_PTR result = 0;
    wchar_t text[kChars] = {};
    if (SendMessageTimeoutW(m_status, SB_GETTEXTLENGTHW, part, 0, SMTO_ABORTIFHUNG, 5000, &result) &&
        LOWORD(result) < kChars &&
        SendMessageTimeoutW(m_status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &result)) {
      ReadProcessMemory(m_handle, remote, text, sizeof(text) - sizeof(wchar_t), nullptr);
    }
    VirtualFreeEx(m_handle, remote, 0, MEM_RELEASE);
    return text;
  }
  void ExpectStatus(int part, const std::wstring& text) const {
    EXPECT_TRUE(WaitUntil([&] { return Status(part) == text; }))
        << "status part " << part << ": " << Narrow(Status(part)) << ", expected " << Narrow(text);
  }
  // The cell part of the status bar, as numbers.
  std::pair<int, int> StatusCell() const {
    int x = -1, y = -1;
    std::swscanf(Status(kCellPart).c_str(), L"Cell %d, %d", &x, &y);
    return {x, y};
  }
  std::pair<int, int> StatusCentre() const {
    int x = -1, y = -1;
    std::swscanf(Status(kCentrePart).c_str(), L"Centre %d, %d", &x, &y);
    return {x, y};
  }
  void ExpectView(const View& view) const {
    ExpectStatus(kMapPart, L"Map " + std::to_wstring(view.map));
    ExpectStatus(kZoomPart, L"Zoom " + std::to_wstring(view.zoom));
    ExpectStatus(kCentrePart, L"Centre " + std::to_wstring(view.x) + L", " + std::to_wstring(view.y));
  }

  // What the screen shows of the map equals orvane-render of `view`; the
  // window is saved as `picture`.
  void ExpectMapShows(const View& view, const std::wstring& picture) const {
    SCOPED_TRACE(Narrow(picture));
    ExpectView(view);
    const Image expected = Render(m_client, view, Width(), Height());
    ASSERT_GT(expected.width, 0);
    int differing = -1;
    const bool same = WaitUntil([&] {
      differing = Differing(testing::Capture(m_area, true), expected);
      return differing == 0;
    });
    EXPECT_TRUE(same) << differing << " of " << expected.pixels.size() << " pixels differ";
    Save(picture);
  }
  void Save(const std::wstring& picture) const {
    EXPECT_TRUE(testing::SaveBitmap(testing::SettledCapture(m_frame), g_outDir + L"\\" + picture + L".bmp"));
  }

  // Screen position of control pixel (x, y).
  POINT ScreenPoint(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(m_map, &point);
    return point;
  }
  // Moves the pointer to control pixel (x, y), with `buttons` changing
  // there. Wine hands every pointer position the X server reports (a move
  // echoed, a window entered) back to the system as a move; one reported
  // late puts the pointer back where it was. Once the viewer and the
  // desktop have handled every report due, the last is of this move.
  void MoveTo(int x, int y, DWORD buttons = 0) const {
    const POINT point = ScreenPoint(x, y);
    const auto there = [&] {
      POINT now{};
      GetCursorPos(&now);
      return now.x == point.x && now.y == point.y;
    };
    Pointer(point, buttons);
    EXPECT_TRUE(WaitUntil(there)) << "the pointer did not reach " << x << "," << y;
    testing::SettleInput({m_frame, GetDesktopWindow()});
    EXPECT_TRUE(WaitUntil(there)) << "the pointer did not stay at " << x << "," << y;
  }

  // Moves the pointer to control pixel (x, y) until the status bar's `part`
  // reads `text`. Wine echoes every move of the pointer back from the X
  // server as a motion over the window under it; on a loaded machine the
  // echo of an earlier move can reach the viewer after this one and put its
  // pointer back there. Moving again (by way of a neighbouring pixel, since
  // a move to where the pointer already is may be dropped) brings it to
  // (x, y): what is tested is the position, not the path to it.
  void MoveUntil(int x, int y, int part, const std::wstring& text) const {
    bool seen = false;
    for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
      if (attempt > 0) MoveTo(x + 1, y);
      MoveTo(x, y);
      seen = WaitUntil([&] { return Status(part) == text; }, 2500);
    }
    EXPECT_TRUE(seen) << "status part " << part << ": " << Narrow(Status(part)) << ", expected " << Narrow(text)
                      << " with the pointer at " << x << "," << y;
  }

  void Close() {
    PostMessageW(m_frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(m_process.WaitForExit(), 0u);
  }

 private:
  static RECT ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
  }

  std::wstring m_client;
  testing::Process m_process;
  HANDLE m_handle = nullptr;
  HWND m_frame = nullptr;
  HWND m_host = nullptr;
  HWND m_area = nullptr;
  HWND m_map = nullptr;
  HWND m_status = nullptr;
  HWND m_message = nullptr;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Types `path` into the file dialog captioned `caption` and presses its
// OK button; true when the dialog went.
bool AnswerFileDialog(const Viewer& viewer, const std::wstring& caption, const std::wstring& path) {
  HWND dialog = viewer.process().WaitForWindow(caption);
  EXPECT_NE(dialog, nullptr) << "no dialog " << Narrow(caption);
  if (dialog == nullptr) return false;
  HWND name = nullptr;
  EXPECT_TRUE(WaitUntil([&] {
    name = GetDlgItem(dialog, 0x47C);  // the file name box
    if (name != nullptr && testing::ClassName(name) == L"ComboBox") name = GetWindow(name, GW_CHILD);
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    return name != nullptr;
  }));
  if (name == nullptr) return false;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 5000, &ignored);
  SendMessageTimeoutW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  return WaitUntil([&] { return !IsWindow(dialog); });
}

// Saves the view through File > Save view as, typing `path` into the dialog.
void SaveViewAs(const Viewer& viewer, const std::wstring& path) {
  Press('S', VK_CONTROL);
  ASSERT_TRUE(AnswerFileDialog(viewer, L"Save view as", path));
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(path); }));
}

// The zoom level at which the whole of a map of `mapWidth` x `mapHeight`
// cells shows in a map area of `width` x `height` pixels (the control a
// few pixels larger, the map centred in it): the largest at which every
// block fits into the area less 7 pixels.
int WholeMapZoom(int mapWidth, int mapHeight, int width, int height) {
  const auto blocks = [](int zoom, int pixels) {
    const int frame = pixels - pixels % 8;
    return zoom >= 0 ? frame / (8 << zoom) : frame * (1 << -zoom) / 8;
  };
  for (int zoom = 8; zoom > -4; --zoom) {
    if (blocks(zoom, width - 7) >= mapWidth / 8 && blocks(zoom, height - 7) >= mapHeight / 8) return zoom;
  }
  return -4;
}

// A window of the viewer's with this caption, and its controls.
struct Dialog {
  HWND window = nullptr;
  HWND Item(int id) const { return GetDlgItem(window, id); }
  void Click(int id) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(Item(id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  }
  void Type(int id, const std::wstring& text) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
  }
};

// Answers the message box that the viewer shows now with `button`; its
// text, or "?" when none came.
std::wstring AnswerMessageBox(const Viewer& viewer, HWND except, int button) {
  HWND box = nullptr;
  WaitUntil([&] {
    for (HWND window : testing::TopLevelWindows(viewer.process())) {
      if (window != viewer.frame() && window != except && testing::ClassName(window) == L"#32770") box = window;
    }
    return box != nullptr;
  });
  if (box == nullptr) return L"?";
  std::wstring text;
  for (HWND child : testing::Descendants(box)) {
    if (testing::ClassName(child) == L"Static") text += Text(child);
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(box, WM_COMMAND, button, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  WaitUntil([&] { return !IsWindow(box); });
  return text;
}

// The dialog is centred on the viewer's window, to a pixel or two.
void ExpectCentredOn(HWND dialog, HWND owner) {
  RECT a{}, b{};
  GetWindowRect(dialog, &a);
  GetWindowRect(owner, &b);
  EXPECT_LE(std::abs((a.left + a.right) - (b.left + b.right)), 4) << "across";
  EXPECT_LE(std::abs((a.top + a.bottom) - (b.top + b.bottom)), 4) << "down";
}

TEST(ViewerWindowTest, ShowsTheSavedViewFollowsTheUserAndRemembersIt) {
  ClientBuilder client;
  WriteClient(client);
  const std::wstring folder = Wide(client.ClientDirectory());
  const std::filesystem::path settings = client.directory() / "viewer.ini";
  {
    std::ofstream out(settings, std::ios::binary);
    out << "; my own notes\r\nClientFolder=" << client.directory().string()
        << "\r\nMapFile=2\r\nxCenter=1000\r\nyCenter=800\r\n"
        << "ZoomLevel=1\r\nDrawStatics=False\r\nSomethingElse=kept\r\n";
  }

  View view;
  View map2;
  RECT place{};
  {
    Viewer viewer(settings.wstring(), folder);
    ASSERT_TRUE(viewer.Ready()) << "the viewer's window did not appear";
    EXPECT_TRUE(viewer.ShowsMap()) << Narrow(viewer.Message());
    const std::string title = Narrow(viewer.Title());
    EXPECT_EQ(title.find("Orvane Viewer"), 0u) << title;
    EXPECT_NE(title.find(Narrow(folder)), std::string::npos) << "the title names the client: " << title;
    EXPECT_EQ(title.find("(64-bit)") != std::string::npos, sizeof(void*) == 8) << title;
    const int width = viewer.Width(), height = viewer.Height();
    const int controlWidth = viewer.ControlWidth(), controlHeight = viewer.ControlHeight();
    ASSERT_GT(width, 200);
    ASSERT_GT(height, 200);
    EXPECT_EQ(controlWidth, WholeBlocks(width));
    EXPECT_EQ(controlHeight, WholeBlocks(height));
    viewer.ExpectMapShows(view, L"viewer-1-start");

    // The status bar follows the pointer: cell and terrain height.
    for (const auto& [px, py] : {std::pair{101, 77}, {300, 200}}) {
      const auto [cx, cy] = CellAt(view, width, height, px, py);
      viewer.MoveUntil(px, py, kCellPart, L"Cell " + std::to_wstring(cx) + L", " + std::to_wstring(cy));
      viewer.ExpectStatus(kHeightPart, L"Height " + std::to_wstring(RenderHeight(folder, 2, cx, cy)));
    }
    viewer.Save(L"viewer-2-pointer");

    // A drag of 100 pixels to the right at zoom level 1 (2 pixels a cell)
    // moves the centre 50 cells to the left.
    // Each step waits until the viewer has seen it.
    const auto [sx, sy] = CellAt(view, width, height, 200, 150);
    viewer.MoveUntil(200, 150, kCellPart, L"Cell " + std::to_wstring(sx) + L", " + std::to_wstring(sy));
    viewer.MoveTo(200, 150, MOUSEEVENTF_LEFTDOWN);
    for (int x = 210; x <= 300; x += 10) {
      viewer.MoveUntil(x, 150, kCentrePart, L"Centre " + std::to_wstring(1000 - (x - 200) / 2) + L", 800");
    }
    viewer.MoveTo(300, 150, MOUSEEVENTF_LEFTUP);
    view.x = 950;
    viewer.ExpectMapShows(view, L"viewer-3-dragged");

    // The wheel zooms in about the pointer: the cell under it stays, and
    // the status bar says so without the pointer moving. The minus key
    // zooms out about the centre.
    const auto [wx, wy] = CellAt(view, width, height, 320, 160);
    viewer.MoveUntil(320, 160, kCellPart, L"Cell " + std::to_wstring(wx) + L", " + std::to_wstring(wy));
    Pointer(viewer.ScreenPoint(320, 160), MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    viewer.ExpectStatus(kZoomPart, L"Zoom 2");
    viewer.ExpectStatus(kCellPart, L"Cell " + std::to_wstring(wx) + L", " + std::to_wstring(wy));
    view.zoom = 2;
    std::tie(view.x, view.y) = viewer.StatusCentre();
    EXPECT_EQ(CellAt(view, width, height, 320, 160), (std::pair{wx, wy}));
    viewer.ExpectMapShows(view, L"viewer-4-wheel");
    Press(VK_SUBTRACT);
    view.zoom = 1;
    viewer.ExpectView(view);
    // '=' zooms in as '+' does.
    Press(VK_OEM_PLUS);
    view.zoom = 2;
    viewer.ExpectView(view);
    Press(VK_OEM_MINUS);
    view.zoom = 1;
    viewer.ExpectView(view);

    // The right arrow scrolls a quarter of the view; Ctrl+T shows statics.
    Press(VK_RIGHT);
    view.x += std::max(width / 2 / 4, 8);
    Press('T', VK_CONTROL);
    view.statics = true;
    viewer.ExpectMapShows(view, L"viewer-5-keys");

    // A right click offers the markers for the cell it names; S places a
    // square there.
    const auto [mx, my] = CellAt(view, width, height, 250, 120);
    viewer.MoveUntil(250, 120, kCellPart, L"Cell " + std::to_wstring(mx) + L", " + std::to_wstring(my));
    viewer.MoveTo(250, 120, MOUSEEVENTF_RIGHTDOWN);
    viewer.MoveTo(250, 120, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(WaitUntil(MenuOpen)) << "no marker menu";
    viewer.Save(L"viewer-6-marker-menu");
    Press('S');
    view.objects.push_back(std::to_string(mx) + "," + std::to_string(my) + ",2,4,0x0000FF");
    viewer.ExpectMapShows(view, L"viewer-7-marker");
    map2 = view;

    // The Map menu switches maps; a marker of map 2 is not on map 3; a map
    // without files says so.
    Press('M', VK_MENU);
    ASSERT_TRUE(WaitUntil(MenuOpen)) << "the Map menu did not open";
    Press('3');
    view.map = 3;
    view.objects.clear();
    viewer.ExpectMapShows(view, L"viewer-8-map3");
    Press('M', VK_MENU);
    ASSERT_TRUE(WaitUntil(MenuOpen)) << "the Map menu did not open";
    Press('0');
    // The message window shows before its text is set.
    EXPECT_TRUE(WaitUntil([&] { return !viewer.ShowsMap() && !viewer.Message().empty(); })) << "map 0 has no files";
    const std::string message = Narrow(viewer.Message());
    EXPECT_NE(message.find("Map 0 cannot be shown"), std::string::npos) << message;
    EXPECT_NE(message.find("map0.mul (or map0LegacyMUL.uop), staidx0.mul and statics0.mul"), std::string::npos)
        << message;
    viewer.ExpectStatus(kMapPart, L"Map 0");
    viewer.Save(L"viewer-9-no-map-files");
    Press('3', VK_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return viewer.ShowsMap(); }));
    viewer.ExpectMapShows(view, L"viewer-10-map3-again");

    // Go to (Ctrl+G) centres the view on the cell typed in; a cell off the
    // map is refused with a message and the dialog stays. The dialog opens
    // centred on the viewer.
    Press('G', VK_CONTROL);
    HWND goTo = viewer.process().WaitForWindow(L"Go to");
    ASSERT_NE(goTo, nullptr) << "no Go to dialog";
    ExpectCentredOn(goTo, viewer.frame());
    const auto type = [&](int id, const wchar_t* text) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(GetDlgItem(goTo, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          5000, &ignored);
    };
    const auto clickOk = [&](HWND dialog) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    };
    type(201, L"2560");
    type(202, L"900");
    clickOk(goTo);
    HWND refusal = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      refusal = viewer.process().FindWindowByCaption(L"Go to");
      if (refusal == goTo) refusal = GetWindow(goTo, GW_ENABLEDPOPUP);
      return refusal != nullptr && refusal != goTo;
    })) << "no message for a cell off the map";
    std::wstring refusalText;
    for (HWND child : testing::Descendants(refusal)) refusalText += Text(child) + L"|";
    EXPECT_NE(refusalText.find(L"X 0 to 2559, Y 0 to 2047"), std::wstring::npos) << Narrow(refusalText);
    viewer.Save(L"viewer-11-go-to-refused");
    clickOk(refusal);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(refusal) && IsWindowEnabled(goTo); }));
    type(201, L"1100");
    clickOk(goTo);
    view.x = 1100;
    view.y = 900;
    viewer.ExpectMapShows(view, L"viewer-12-go-to");

    // Alt+Enter opens the control's property page with the view's values.
    Press(VK_RETURN, VK_MENU);
    HWND page = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      for (HWND window : testing::TopLevelWindows(viewer.process())) {
        for (HWND child : testing::Descendants(window)) {
          if (GetDlgCtrlID(child) == 202 && testing::ClassName(child) == L"Edit") page = window;
        }
      }
      return page != nullptr;
    })) << "no property page";
    HWND xField = nullptr;
    for (HWND child : testing::Descendants(page)) {
      if (GetDlgCtrlID(child) == 202) xField = child;
    }
    EXPECT_TRUE(WaitUntil([&] { return Text(xField) == L"1100"; })) << Narrow(Text(xField));
    viewer.Save(L"viewer-13-properties");
    PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(page); }));

    // The view saved as PNG and BMP holds the same pixels.
    const Image expected = Render(folder, view, width, height);
    for (const wchar_t* name : {L"saved.png", L"saved.bmp"}) {
      SCOPED_TRACE(Narrow(name));
      const std::wstring path = folder + name;
      SaveViewAs(viewer, path);
      EXPECT_EQ(Differing(Decode(path), expected), 0);
    }

    // Home shows the whole of map 3; map 2 comes back as it was left, with
    // its marker, and Home shows all of it too.
    Press(VK_HOME);
    const View whole3{3, 1280, 1024, WholeMapZoom(2560, 2048, width, height), true, {}};
    EXPECT_LE(whole3.zoom, -2);
    viewer.ExpectMapShows(whole3, L"viewer-14-whole-map3");
    Press('2', VK_CONTROL);
    viewer.ExpectMapShows(map2, L"viewer-15-map2-as-left");
    Press(VK_HOME);
    View whole2{2, 1152, 800, WholeMapZoom(2304, 1600, width, height), true, {}};
    whole2.objects = {map2.objects[0].substr(0, map2.objects[0].rfind(",2,")) + ",2,4,0x0000FF"};
    viewer.ExpectMapShows(whole2, L"viewer-16-whole-map2");
    // Back to where map 2 was, by Go to, for the next start.
    Press('G', VK_CONTROL);
    goTo = viewer.process().WaitForWindow(L"Go to");
    ASSERT_NE(goTo, nullptr);
    type(201, std::to_wstring(map2.x).c_str());
    type(202, std::to_wstring(map2.y).c_str());
    clickOk(goTo);
    for (int zoom = whole2.zoom; zoom < 2; ++zoom) {
      Press(VK_OEM_PLUS);
      viewer.ExpectStatus(kZoomPart, L"Zoom " + std::to_wstring(zoom + 1));
    }
    map2.zoom = 2;
    map2.objects = {map2.objects[0].substr(0, map2.objects[0].rfind(",2,")) + ",2,8,0x0000FF"};
    viewer.ExpectMapShows(map2, L"viewer-17-map2-zoom2");
    place = viewer.Place();
    viewer.Close();
  }
  const std::string saved = ReadFile(settings);
  EXPECT_NE(saved.find("MapFile=2"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DrawStatics=True"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ClientFolder="), std::string::npos) << saved;
  EXPECT_EQ(saved.find("; my own notes\r\n"), 0u) << "the file's own lines are kept: " << saved;
  EXPECT_NE(saved.find("SomethingElse=kept\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("View3=1280,1024,"), std::string::npos)
      << "map 3 as it was left: " << saved;

  // Started again, it comes back where it was, as it was: the window's
  // place, the view and the marker.
  {
    Viewer again(settings.wstring(), folder, false);
    ASSERT_TRUE(again.Ready());
    const RECT now = again.Place();
    EXPECT_EQ(now.left, place.left);
    EXPECT_EQ(now.top, place.top);
    EXPECT_EQ(now.right, place.right);
    EXPECT_EQ(now.bottom, place.bottom);
    again.ExpectMapShows(map2, L"viewer-18-restored");

    // The Markers window lists map 2's marker; it is renamed there, saved
    // as CSV, deleted, and read back from the CSV.
    Press('M', VK_CONTROL);
    Dialog markers{again.process().WaitForWindow(L"Markers")};
    ASSERT_NE(markers.window, nullptr) << "no Markers window";
    ExpectCentredOn(markers.window, again.frame());
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(markers.Item(220), LB_GETCOUNT, 0, 0) == 1; }));
    // Moved off the map, so that the map can be compared.
    SetWindowPos(markers.window, nullptr, 1024 - 400, 525, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const std::string cell = map2.objects[0].substr(0, map2.objects[0].find(',', map2.objects[0].find(',') + 1));
    const std::wstring defaultName = Wide(cell.substr(0, cell.find(',')) + ", " + cell.substr(cell.find(',') + 1));
    EXPECT_EQ(Text(markers.Item(221)), defaultName) << "named after its cell";
    markers.Type(221, L"Camp, north");
    markers.Click(223);
    again.Save(L"viewer-19-markers-window");
    const std::wstring csv = folder + L"markers.csv";
    markers.Click(228);
    ASSERT_TRUE(AnswerFileDialog(again, L"Export markers", csv));
    const std::string exported = ReadFile(csv);
    EXPECT_EQ(exported, "map,x,y,name,shape,colour\r\n2," + cell + ",\"Camp, north\",square,#FF0000\r\n");
    markers.Click(225);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(markers.Item(220), LB_GETCOUNT, 0, 0) == 0; }));
    View unmarked = map2;
    unmarked.objects.clear();
    again.ExpectMapShows(unmarked, L"viewer-20-marker-deleted");
    markers.Click(227);
    ASSERT_TRUE(AnswerFileDialog(again, L"Import markers", csv));
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(markers.Item(220), LB_GETCOUNT, 0, 0) == 1; }));
    EXPECT_EQ(Text(markers.Item(221)), L"Camp, north");
    again.ExpectMapShows(map2, L"viewer-21-marker-imported");
    // Delete all asks first; No keeps them.
    markers.Click(226);
    EXPECT_NE(AnswerMessageBox(again, markers.window, IDNO).find(L"Delete all 1 markers of map 2"),
              std::wstring::npos);
    EXPECT_EQ(SendMessageW(markers.Item(220), LB_GETCOUNT, 0, 0), 1);
    markers.Click(IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(markers.window); }));

    // An area 8k+5 pixels wide shows map up to its last column.
    RECT frame{};
    GetWindowRect(again.frame(), &frame);
    const int extra = (again.Width() % 8 + 3) % 8;  // makes the width 8k+5
    SetWindowPos(again.frame(), nullptr, 0, 0, frame.right - frame.left - extra, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(WaitUntil([&] { return again.Width() % 8 == 5; })) << again.Width();
    again.ExpectMapShows(map2, L"viewer-22-width-8k-plus-5");
    const Image shown = testing::SettledCapture(again.map(), true);
    int black = 0;
    for (int y = 0; y < again.Height(); ++y) black += shown.At(again.Width() - 1, y) == RGB(0, 0, 0);
    EXPECT_EQ(black, 0) << "the last column is map";
    again.Close();
  }
  const std::string kept = ReadFile(settings);
  EXPECT_NE(kept.find("Marker1=2," + map2.objects[0].substr(0, map2.objects[0].find(',', map2.objects[0].find(',') + 1)) +
                      ",\"Camp, north\",square,#FF0000"),
            std::string::npos)
      << kept;
}

// File > Export picture: a rectangle dragged with Shift and the whole map,
// at zoom level -2, are the pixels of orvane-render --whole-map; a large
// export shows its progress and stops at Cancel, leaving no file.
TEST(ViewerWindowTest, ExportsARectangleAndTheWholeMap) {
  ClientBuilder client;
  WriteClient(client);
  const std::wstring folder = Wide(client.ClientDirectory());
  const std::filesystem::path settings = client.directory() / "export.ini";
  {
    std::ofstream out(settings, std::ios::binary);
    out << "ClientFolder=" << client.directory().string() << "\r\nMapFile=2\r\nxCenter=1000\r\nyCenter=800\r\n"
        << "ZoomLevel=1\r\nDrawStatics=True\r\nMarker1=2,1000,800,camp,square,#FF0000\r\n";
  }
  testing::TempDir temp;
  const std::wstring whole = (temp.path() / "whole.png").wstring();
  ASSERT_TRUE(RunForOutput(g_render, L"--client " + Quote(folder) + L" --map 2 --zoom -2 --statics --whole-map "
                                     L"--object 1000,800,2,4,0x0000FF -o " + Quote(whole)));
  const Image expected = Decode(whole);
  ASSERT_EQ(expected.width, 576);
  ASSERT_EQ(expected.height, 400);

  Viewer viewer(settings.wstring(), folder);
  ASSERT_TRUE(viewer.Ready());
  const auto export_ = [&](int what, const wchar_t* zoom, const std::wstring& path) {
    Press('E', VK_CONTROL);
    Dialog options{viewer.process().WaitForWindow(L"Export picture")};
    ASSERT_NE(options.window, nullptr) << "no Export picture dialog";
    options.Click(what);
    options.Type(243, zoom);
    viewer.Save(L"viewer-export-options-" + std::to_wstring(what));
    options.Click(IDOK);
    ASSERT_TRUE(AnswerFileDialog(viewer, L"Save the picture as", path));
  };

  // Shift and a drag mark a rectangle, outlined on the map. The button's
  // message carries the Shift the system holds when it is pressed, so the
  // Shift is held once the viewer and the desktop have handled the X
  // server's reports of the keys due from the window's activation and the
  // pointer's arrival, which would release it (see HoldModifier).
  const View view{2, 1000, 800, 1, true, {}};
  const auto from = CellAt(view, viewer.Width(), viewer.Height(), 100, 80);
  const auto to = CellAt(view, viewer.Width(), viewer.Height(), 300, 200);
  const std::wstring fromText = L"Cell " + std::to_wstring(from.first) + L", " + std::to_wstring(from.second);
  const std::wstring toText = L"Cell " + std::to_wstring(to.first) + L", " + std::to_wstring(to.second);
  viewer.MoveUntil(100, 80, kCellPart, fromText);
  EXPECT_TRUE(testing::HoldModifier(VK_SHIFT, {viewer.frame(), GetDesktopWindow()})) << "Shift did not stay down";
  viewer.MoveTo(100, 80, MOUSEEVENTF_LEFTDOWN);
  for (int step = 1; step <= 4; ++step) viewer.MoveTo(100 + 50 * step, 80 + 30 * step);
  viewer.MoveTo(300, 200, MOUSEEVENTF_LEFTUP);
  Key(VK_SHIFT, false);
  viewer.ExpectStatus(kCellPart, toText);
  viewer.ExpectStatus(kCentrePart, L"Centre 1000, 800");
  viewer.Save(L"viewer-export-rectangle");

  const std::wstring rectangle = folder + L"rectangle.png";
  export_(241, L"-2", rectangle);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(rectangle); }, 60000));
  // The rectangle grown to whole blocks, at 4 cells a pixel.
  const int left = from.first / 8 * 8, top = from.second / 8 * 8;
  const int right = (to.first + 1 + 7) / 8 * 8, bottom = (to.second + 1 + 7) / 8 * 8;
  Image part;
  part.width = (right - left) / 4;
  part.height = (bottom - top) / 4;
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.pixels.push_back(expected.At(left / 4 + x, top / 4 + y));
  }
  const Image exported = Decode(rectangle);
  EXPECT_EQ(Differing(exported, part), 0) << left << "," << top << " to " << right << "," << bottom << ": "
                                          << exported.width << "x" << exported.height;

  const std::wstring map = folder + L"map2.png";
  export_(242, L"-2", map);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(map); }, 60000));
  EXPECT_EQ(Differing(Decode(map), expected), 0);

  // The whole map at zoom level 3 is 18432 x 12800 pixels: Cancel stops it.
  const std::wstring large = folder + L"large.png";
  export_(242, L"3", large);
  HWND progress = viewer.process().WaitForWindow(L"Exporting picture");
  ASSERT_NE(progress, nullptr) << "no progress";
  viewer.Save(L"viewer-export-progress");
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(progress); }, 60000));
  EXPECT_FALSE(std::filesystem::exists(large));
  EXPECT_TRUE(IsWindowEnabled(viewer.frame()));
  viewer.Close();
}

// A current client, its map files packed, opens and draws map 2 and map 3
// as the same data in plain files; a folder chosen without a map's files
// is refused, naming them, and the client shown stays.
TEST(ViewerWindowTest, OpensAPackedClientAndRefusesAFolderWithoutMaps) {
  ClientBuilder packed, plain;
  WriteClient(packed, true);
  WriteClient(plain);
  ASSERT_FALSE(std::filesystem::exists(packed.directory() / "map2.mul"));
  const std::wstring folder = Wide(packed.ClientDirectory());
  const std::filesystem::path settings = packed.directory() / "packed.ini";
  {
    std::ofstream out(settings, std::ios::binary);
    out << "ClientFolder=" << packed.directory().string() << "\r\nMapFile=2\r\nxCenter=1000\r\nyCenter=800\r\n"
        << "ZoomLevel=1\r\nDrawStatics=True\r\n";
  }
  Viewer viewer(settings.wstring(), Wide(plain.ClientDirectory()));
  ASSERT_TRUE(viewer.Ready());
  EXPECT_TRUE(viewer.ShowsMap()) << Narrow(viewer.Message());
  View view{2, 1000, 800, 1, true, {}};
  viewer.ExpectMapShows(view, L"viewer-packed-map2");
  Press('3', VK_CONTROL);
  view.map = 3;
  viewer.ExpectMapShows(view, L"viewer-packed-map3");
  Press('0', VK_CONTROL);
  EXPECT_TRUE(WaitUntil([&] { return !viewer.ShowsMap() && !viewer.Message().empty(); }));
  EXPECT_NE(Narrow(viewer.Message()).find("map0.mul (or map0LegacyMUL.uop)"), std::string::npos)
      << Narrow(viewer.Message());
  Press('3', VK_CONTROL);
  viewer.ExpectMapShows(view, L"viewer-packed-map3-again");

  // The folder dialog, given a folder without map files.
  testing::TempDir empty;
  const std::wstring title = viewer.Title();
  Press('O', VK_CONTROL);
  HWND dialog = viewer.process().WaitForWindow(L"Open client folder");
  ASSERT_NE(dialog, nullptr) << "no folder dialog";
  viewer.Save(L"viewer-folder-dialog");
  HWND field = nullptr;
  for (HWND child : testing::Descendants(dialog)) {
    if (field == nullptr && testing::ClassName(child) == L"Edit" && IsWindowVisible(child)) field = child;
  }
  ASSERT_NE(field, nullptr) << "no path field in the folder dialog";
  const std::wstring path = empty.path().wstring();
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 5000, &ignored);
  SendMessageTimeoutW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  const std::wstring refusal = AnswerMessageBox(viewer, dialog, IDOK);
  EXPECT_NE(refusal.find(L"is not a client folder"), std::wstring::npos) << Narrow(refusal);
  EXPECT_NE(refusal.find(L"map3.mul (or map3LegacyMUL.uop), staidx3.mul, statics3.mul and radarcol.mul"),
            std::wstring::npos)
      << Narrow(refusal);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  EXPECT_EQ(viewer.Title(), title);
  viewer.ExpectMapShows(view, L"viewer-packed-kept");
  viewer.Close();
  EXPECT_NE(ReadFile(settings).find("ClientFolder=" + packed.directory().string()), std::string::npos);
}

// A settings file that is some other file is read as nothing and left as
// it was.
TEST(ViewerWindowTest, LeavesAForeignSettingsFileAlone) {
  ClientBuilder client;
  WriteClient(client);
  const std::wstring folder = Wide(client.ClientDirectory());
  const std::filesystem::path other = client.directory() / "notes.txt";
  const std::string text = "These are my notes.\r\nNothing here is a setting.\r\n";
  {
    std::ofstream out(other, std::ios::binary);
    out << text;
  }
  Viewer viewer(other.wstring(), folder);
  ASSERT_TRUE(viewer.Ready());
  Press('2', VK_CONTROL);
  viewer.ExpectStatus(kMapPart, L"Map 2");
  PostMessageW(viewer.frame(), WM_CLOSE, 0, 0);
  const std::wstring said = AnswerMessageBox(viewer, nullptr, IDOK);
  EXPECT_NE(said.find(L"is not a settings file"), std::wstring::npos) << Narrow(said);
  EXPECT_EQ(viewer.process().WaitForExit(), 0u);
  EXPECT_EQ(ReadFile(other), text);
}

// A client's registry entry, as one of its installers writes it, for the
// life of the object.
class ScopedClientKey {
 public:
  ScopedClientKey(const wchar_t* subKey, const wchar_t* valueName, const std::wstring& value) : m_subKey(subKey) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (key == nullptr) return;
    RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ScopedClientKey(const ScopedClientKey&) = delete;
  ScopedClientKey& operator=(const ScopedClientKey&) = delete;
  // The key and every key above it that it leaves empty, below SOFTWARE.
  ~ScopedClientKey() {
    for (std::wstring key = m_subKey; key.find(L'\\') != std::wstring::npos; key.resize(key.rfind(L'\\'))) {
      if (RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0) != ERROR_SUCCESS) break;
    }
  }

 private:
  const wchar_t* m_subKey;
};

constexpr const wchar_t* kClassicKey = L"SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Classic";

// Without saved settings the viewer takes the client from the registry, as
// the control does (from its 32-bit view, where the client registers): from
// the older installers' key or from a current installer's only, or says
// that there is none and where it looked.
TEST(ViewerWindowTest, StartsWithTheRegisteredClientOrSaysThereIsNone) {
  ClientBuilder client;
  WriteClient(client);
  const std::wstring folder = Wide(client.ClientDirectory());
  enum Registration { kOldKey, kCurrentKey, kNone };
  for (const Registration registration : {kOldKey, kCurrentKey, kNone}) {
    const char* names[] = {"old key", "current key", "none"};
    SCOPED_TRACE(names[registration]);
    testing::TempDir temp;
    const std::wstring settings = (temp.path() / "fresh.ini").wstring();
    std::optional<ScopedClientKey> key;
    if (registration == kOldKey) key.emplace(kClientKey, L"ExePath", folder + L"client.exe");
    // The folder as the installer writes it, without its trailing backslash.
    if (registration == kCurrentKey) key.emplace(kClassicKey, L"InstallDir", folder.substr(0, folder.size() - 1));
    Viewer viewer(settings, folder);
    ASSERT_TRUE(viewer.Ready());
    // A new control shows map 0, which this client lacks.
    EXPECT_TRUE(WaitUntil([&] { return !viewer.Message().empty(); }));
    const std::string message = Narrow(viewer.Message());
    if (registration != kNone) {
      EXPECT_NE(message.find(Narrow(folder)), std::string::npos) << message;
      EXPECT_NE(message.find("map0.mul"), std::string::npos) << message;
      const std::wstring tag = registration == kOldKey ? L"viewer-registry" : L"viewer-current-key";
      viewer.Save(tag + L"-client");
      // Choosing map 2 shows the registered client's map.
      Press('2', VK_CONTROL);
      EXPECT_TRUE(WaitUntil([&] { return viewer.ShowsMap(); }));
      viewer.ExpectMapShows(View{2, 1152, 800, 0, false, {}}, tag + L"-map2");
    } else {
      for (const char* says : {"No client found", "Ultima Online Third Dawn\\1.0", "Ultima Online Classic",
                               "HKEY_CURRENT_USER", "Open client folder"}) {
        EXPECT_NE(message.find(says), std::string::npos) << message;
      }
      viewer.Save(L"viewer-no-client");
    }
    viewer.Close();
  }
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool given = orvane::testing::ReadTestOptions(
      argc, argv, {{"--viewer=", &orvane::g_viewer}, {"--render=", &orvane::g_render}, {"--out=", &orvane::g_outDir}},
      "usage: viewer_window_test --viewer=EXE --render=EXE --out=DIR [--report=FILE]");
  if (!given) return 2;
  const int result = RUN_ALL_TESTS();
  std::printf("RESULT %d\n", result);
  return result;
}
