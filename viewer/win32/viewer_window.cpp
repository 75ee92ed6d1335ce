/*
 * Runs the viewer's main window: it hosts the map control and puts a menu, status bar, markers,
 * dialogs and picture export around it. Create makes the window, and WM_CREATE brings in OnCreate,
 * which reads the settings, starts the control and restores the views and markers. After that the
 * wheel and the accelerators come through PreTranslate, commands through OnCommand, and mouse
 * events through the OnMouse methods. The current map, zoom and centre live in the control and are
 * read back from it, while m_markers and m_views hold what it does not keep. A change of map or
 * zoom must therefore be followed by ShowMarkers and a status update. OnClose saves everything
 * before the control is closed.
 */
#include "viewer/win32/viewer_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "base/text.h"
#include "mapcontrol/data/client_discovery.h"
#include "mapcontrol/data/client_files.h"
#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/file_writer.h"
#include "tools/render/image_file.h"
#include "tools/render/render_request.h"
#include "viewer/win32/viewer_resource_ids.h"
#include "viewer/win32/wide_text.h"

namespace orvane::viewer {
namespace {

using base::win32::FromWide;
using base::win32::ToWide;

constexpr const wchar_t* kWindowClass = L"OrvaneViewer";
// The window the control is placed in; tests find the map by it.
constexpr const wchar_t* kHostClass = L"OrvaneViewerMap";
// The clipping window between the frame and the host: it has the size that is really visible, so
// every test for "inside the map" measures this one.
constexpr const wchar_t* kClipClass = L"OrvaneViewerView";
// Posted by OnMouseUp to the main window, with the pixel in the control packed into lParam as two
// signed shorts.
constexpr UINT kShowMarkerMenu = WM_APP + 1;
constexpr const char* kClientFolderSetting = "ClientFolder";
constexpr const char* kWindowSetting = "Window";
constexpr const char* kPictureFolderSetting = "PictureFolder";
constexpr const char* kViewSettingPrefix = "View";      // View0 .. View3: x,y,zoom
constexpr const char* kMarkerSettingPrefix = "Marker";  // Marker1, Marker2, ...: a CSV row
// The window is never made smaller than this, so the menu and status bar fit.
constexpr int kMinWidth = 420, kMinHeight = 300;

// Status bar parts, left to right, and where each ends.
enum StatusPart { kMapPart, kZoomPart, kCentrePart, kCellPart, kHeightPart };
// Right edges in pixels, one for each StatusPart in the same order; -1 lets the last part run to
// the window's border. A new part needs an entry in both places.
constexpr int kStatusEdges[] = {70, 140, 290, 430, -1};

// One entry of the colour menu. The ampersand in the name marks the menu's access key.
struct MarkerColour {
  const wchar_t* name;
  long colour;  // red in the low byte
};
// The position in this table is the command's distance from ID_COLOUR_RED and also the value of
// m_colour, so the order must match the resource identifiers. Blue, for example, is entry 2 and
// command 1063.
constexpr MarkerColour kMarkerColours[] = {
    {L"&Red", 0x0000FF},    {L"&Green", 0x00FF00}, {L"&Blue", 0xFF0000},
    {L"&Yellow", 0x00FFFF}, {L"&White", 0xFFFFFF}, {L"Blac&k", 0x000000},
};
// Entry i belongs to command ID_MARKER_CROSS + i and to shape number i + 1, because the control
// counts its shapes from 1.
constexpr const wchar_t* kMarkerShapes[] = {L"&Cross",  L"&Square", L"&Diamond",
                                            L"&Pixel", L"C&ircle", L"&Triangle"};

// Whether the registry names a client, found where the control finds it.
bool RegistryNamesAClient() { return !FindClientDirectory(platform::SystemRegistry()).directory.empty(); }

// The client folder the registry names, or empty.
std::wstring RegistryClientFolder() {
  return ToWide(FindClientDirectory(platform::SystemRegistry()).directory);
}

// The message shown when neither a chosen folder nor the registry names a
// client: where it looked and what to do.
std::wstring NoClientMessage() {
  std::wstring message =
      L"No client found.\r\n\r\nNo client folder is chosen, and the registry names\r\n"
      L"none: looked in HKEY_LOCAL_MACHINE\\SOFTWARE at\r\n";
  // Each key once, in the order tried: the current installers' keys are
  // looked in under HKEY_CURRENT_USER as well.
  for (const ClientRegistryKey& key : kClientRegistryKeys) {
    // The entries of other roots are left out here; the closing line of the message speaks for
    // them.
    if (key.root != platform::RegistryRoot::kLocalMachine) continue;
    // Cuts the key up to its first backslash, since the heading already names SOFTWARE. For a key
    // without one, find gives npos, npos + 1 wraps to 0, and the whole key is shown.
    const std::u16string_view path = key.subKey.substr(key.subKey.find(u'\\') + 1);
    message += ToWide(path) + L"\r\n";
  }
  // "The last three" is fixed text: it has to be changed by hand when kClientRegistryKeys changes.
  message += L"(the last three in HKEY_CURRENT_USER\\SOFTWARE too).\r\n\r\n"
             L"Open one with File > Open client folder (Ctrl+O).";
  return message;
}

// Returns the folder with its trailing separator, so "C:\maps\a.png" gives "C:\maps\". A bare file
// name gives the current directory, which comes without a separator.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(0, slash + 1);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  return current;
}

// Returns the part after the last separator, of either kind: "C:\client\map0.mul" gives
// "map0.mul", and a bare name comes back as it is.
std::wstring NameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// An empty folder stays empty and does not become "\", because empty means that no folder was
// chosen.
std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// The system's reason for a failed save, for a person.
std::wstring Reason(const base::Status& failure) {
  const std::u16string text = failure.systemMessage();
  // Some error codes have no text in the system; the number is then shown in its place.
  if (text.empty()) return L"error " + std::to_wstring(failure.systemError());
  return ToWide(text);
}


// Which files a map needs, and which a folder lacks, come from the client
// files of the control's own code, so that every layout it reads counts.
std::vector<ClientFiles::MissingFile> MissingFiles(const std::wstring& folder, int mapNumber) {
  // One probe is made on the first call and kept for the life of the process, apart from the
  // control's own files. It remembers its folder between calls and has no lock, so this belongs on
  // the window's thread.
  static ClientFiles* probe = new ClientFiles(platform::DefaultEnvironment());
  const std::u16string wanted = FromWide(WithBackslash(folder));
  // The backslash is added before the comparison, so that a folder written with or without one
  // counts as the same, and the path is set again only when it differs.
  if (probe->directory() != wanted) probe->SetClientPath(wanted);
  return probe->MissingMapFiles(mapNumber);
}

// "map2.mul (or map2LegacyMUL.uop), staidx2.mul and radarcol.mul"
std::wstring JoinMissing(const std::vector<ClientFiles::MissingFile>& missing) {
  // The separator goes in front of each name but the first, and " and " replaces the comma before
  // the last: two names give "a and b", three give "a, b and c".
  std::wstring text;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += i + 1 == missing.size() ? L" and " : L", ";
    text += NameOf(ToWide(missing[i].path));
    if (!missing[i].alternative.empty()) text += L" (or " + NameOf(ToWide(missing[i].alternative)) + L")";
  }
  return text;
}

// The files a map needs in any client: "map0.mul or map0LegacyMUL.uop,
// staidx0.mul, statics0.mul and radarcol.mul".
std::wstring NeededFiles(int mapNumber) {
  // The number can come from a settings file and be out of range, so it is clamped before the
  // lookup whose result is used unchecked below.
  const MapFileSet* set = FindMapFileSet(std::clamp(mapNumber, 0, kMapCount - 1));
  const std::u16string packed = PackedMapFileName(DefaultFileName(set->mapFile));
  return ToWide(DefaultFileName(set->mapFile)) + (packed.empty() ? L"" : L" or " + ToWide(packed)) + L", " +
         ToWide(DefaultFileName(set->staticIndexFile)) + L", " + ToWide(DefaultFileName(set->staticsFile)) +
         L" and " + ToWide(kRadarColourFileName);
}

// Folds only the letters A to Z, so the result does not depend on the user's locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Bytes outside A to Z, those of UTF-8 text among them, are compared as they are.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// True for the prefix followed by digits alone: "Marker12" and "marker3" are marker entries,
// "Marker" and "MarkerSize" are not. SaveMarkers deletes whatever this accepts, so loosening it
// would remove other settings.
bool IsMarkerSetting(std::string_view name) {
  if (!StartsWithNoCase(name, kMarkerSettingPrefix) || name.size() == std::strlen(kMarkerSettingPrefix)) return false;
  return name.substr(std::strlen(kMarkerSettingPrefix)).find_first_not_of("0123456789") == std::string_view::npos;
}

// An empty result with exists set means a file that is there but cannot be read; ReadSettings
// depends on that difference to leave such a file alone. An empty file gives an empty string, not
// a failure.
std::optional<std::string> ReadWholeFile(const std::wstring& path, bool& exists) {
  exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  // Opened as binary, so the line ends arrive as they are in the file.
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::nullopt;
  return text;
}

// Dialogs and message boxes of the viewer open centred on its window, not
// wherever the system puts them: a hook of the viewer's thread moves each
// new dialog owned by the viewer once, when it is first activated.
HWND g_centreOn = nullptr;

// A WH_CBT hook of this thread. HCBT_ACTIVATE comes when a window is about to be activated, with
// its handle in wParam, which is early enough to move a dialog before the user works with it.
LRESULT CALLBACK CentreDialogs(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_centreOn != nullptr) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t kind[16] = {};
    GetClassNameW(window, kind, 16);
    // "#32770" is the system's window class for dialogs and message boxes. The test for an owner
    // is needed because the position is worked out from the owner's rectangle.
    if (window != g_centreOn && std::wstring(kind) == L"#32770" && GetPropW(window, L"OrvaneCentred") == nullptr &&
        GetWindow(window, GW_OWNER) != nullptr) {
      // The property marks the dialog as placed. Without it, each later activation would pull back
      // a dialog that the user had moved away.
      SetPropW(window, L"OrvaneCentred", reinterpret_cast<HANDLE>(1));
      RECT owner{}, dialog{};
      GetWindowRect(GetWindow(window, GW_OWNER), &owner);
      GetWindowRect(window, &dialog);
      const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
      // The middle of the owner less half the dialog: an owner from 100 to 900 and a dialog 300
      // wide give x = (1000 - 300) / 2 = 350.
      int x = (owner.left + owner.right - width) / 2, y = (owner.top + owner.bottom - height) / 2;
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      if (GetMonitorInfoW(MonitorFromWindow(GetWindow(window, GW_OWNER), MONITOR_DEFAULTTONEAREST), &monitor)) {
        // Keeps the dialog within the work area of the owner's monitor. The inner max matters for
        // a dialog wider than that area: the upper bound would fall below the lower one, which
        // std::clamp does not allow, so the dialog is put at the left edge.
        x = std::clamp<int>(x, monitor.rcWork.left, std::max<int>(monitor.rcWork.left, monitor.rcWork.right - width));
        y = std::clamp<int>(y, monitor.rcWork.top, std::max<int>(monitor.rcWork.top, monitor.rcWork.bottom - height));
      }
      SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Passed on whatever happened above, so that other hooks see the event and the activation goes
  // ahead.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opens the folder browser on the folder passed as its data.
int CALLBACK StartBrowserAt(HWND window, UINT message, LPARAM, LPARAM data) {
  // TRUE says that data is a path string and not an item list. The string belongs to PickFolder
  // and lives as long as its browser is open.
  if (message == BFFM_INITIALIZED && data != 0) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// Returns the user's pictures folder without a trailing separator, or empty when the system names
// none; AskForFile then leaves the starting folder to the system.
std::wstring PicturesFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return folder;
  }
  return {};
}

// What the system's file dialog is asked: to open an existing file or to
// save one, with the file types it offers (pairs of a name and a pattern,
// ending in an empty one), the name it suggests and where it starts.
struct FileQuestion {
  enum Kind { kOpen, kSave };
  Kind kind;
  HWND owner;
  const wchar_t* title;
  const wchar_t* filter;
  // Added to a name typed without an extension; none when null.
  const wchar_t* defaultExtension = nullptr;
  // Copied into the dialog's buffer, where it is cut to MAX_PATH - 1 characters.
  const wchar_t* name = L"";
  // The system's choice when empty.
  std::wstring folder = {};
};

// The path as the dialog gave it, with the chosen file type, which SaveView needs when the name's
// ending does not settle the format.
struct FileAnswer {
  std::wstring path;
  // The file type chosen, from 1.
  DWORD filterIndex = 1;
};

// Asks for a file; nothing when the user cancels. Saving asks before a file
// is replaced; opening takes only a file that exists.
std::optional<FileAnswer> AskForFile(const FileQuestion& question) {
  wchar_t path[MAX_PATH] = {};
  // wcsncpy writes no terminator when the name fills the count; the last element, zero from the
  // initialisation, then ends the string.
  wcsncpy(path, question.name, MAX_PATH - 1);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = question.owner;
  dialog.lpstrFilter = question.filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  // This points into the caller's question, which outlives the dialog because the call below
  // returns only after it closes.
  dialog.lpstrInitialDir = question.folder.empty() ? nullptr : question.folder.c_str();
  dialog.lpstrTitle = question.title;
  dialog.lpstrDefExt = question.defaultExtension;
  // OFN_NOCHANGEDIR asks for the current directory to be put back afterwards: FolderOf and a
  // relative settings path both depend on it.
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (question.kind == FileQuestion::kOpen) {
    dialog.Flags |= OFN_FILEMUSTEXIST;
    // False stands for a cancel and for a dialog that failed to open; both are taken as no answer.
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  } else {
    dialog.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  }
  return FileAnswer{path, dialog.nFilterIndex};
}

}  // namespace

// Registers the classes, makes the window and shows it where it last was. False means that a class
// or the window could not be made. Since a class name can be registered once per process, a second
// call in the same process returns false.
bool CViewerWindow::Create(HINSTANCE instance, const ViewerOptions& options, int show) {
  m_instance = instance;
  m_options = options;

  WNDCLASSEXW frame{};
  frame.cbSize = sizeof(frame);
  frame.lpfnWndProc = &WindowProc;
  frame.hInstance = instance;
  frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  frame.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VIEWER));
  frame.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VIEWER), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  frame.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
  frame.lpszClassName = kWindowClass;
  WNDCLASSEXW host{};
  host.cbSize = sizeof(host);
  // The host needs no behaviour of its own: it is there to give the control a parent that can be
  // larger than the visible area.
  host.lpfnWndProc = &DefWindowProcW;
  host.hInstance = instance;
  host.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  host.lpszClassName = kHostClass;
  // The clip window is the same class as the host but for its name and a background brush, which
  // paints the area the map does not cover.
  WNDCLASSEXW clip = host;
  clip.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  clip.lpszClassName = kClipClass;
  if (!RegisterClassExW(&frame) || !RegisterClassExW(&host) || !RegisterClassExW(&clip)) return false;
  m_accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));

  g_centreOn = nullptr;
  // The hook is in place before the window exists, but it moves nothing while g_centreOn is null,
  // so dialogs that open during creation stay where the system puts them.
  m_centring = SetWindowsHookExW(WH_CBT, &CentreDialogs, nullptr, GetCurrentThreadId());
  // WM_CREATE runs inside this call, so OnCreate has finished when it returns. The last argument
  // carries this object to WindowProc.
  m_hwnd = CreateWindowExW(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                           CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, this);
  if (m_hwnd == nullptr) return false;
  g_centreOn = m_hwnd;
  // This has to follow the creation, because the saved placement is in the settings that OnCreate
  // reads.
  RestorePlacement(show);
  UpdateWindow(m_hwnd);
  return true;
}

// Called by the message loop before dispatch; true means that the message is dealt with and must
// not be dispatched. Messages of windows that are neither the main window nor its children, such
// as the markers window, which is merely owned by it, are left alone.
bool CViewerWindow::PreTranslate(MSG& msg) {
  if (m_hwnd == nullptr || (msg.hwnd != m_hwnd && !IsChild(m_hwnd, msg.hwnd))) return false;
  if (msg.message == WM_MOUSEWHEEL) {
    if (m_ready && IsWindowVisible(m_host)) {
      // The wheel message carries screen coordinates, and signed ones: they are negative on a
      // monitor to the left of the main one or above it.
      POINT pixel{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ScreenToClient(m_map.Window(), &pixel);
      // Measured on the clip window, since the control reaches a few pixels beyond what can be
      // seen.
      RECT visible{};
      GetClientRect(m_clip, &visible);
      // Turned outside the map, the wheel zooms about the centre.
      if (pixel.x < 0 || pixel.y < 0 || pixel.x >= visible.right || pixel.y >= visible.bottom) {
        pixel = POINT{-1, -1};
      }
      // Add turns wheel movement into whole notches, and a result of 0 leaves the zoom as it is.
      if (const int notches = m_wheel.Add(GET_WHEEL_DELTA_WPARAM(msg.wParam)); notches != 0) {
        ZoomAbout(notches, pixel);
      }
    }
    // The wheel is taken even when nothing zoomed, so that neither the control nor a focused child
    // acts on it as well.
    return true;
  }
  // A matching key is sent on as WM_COMMAND to the main window and ends in OnCommand, the same way
  // as the menu.
  return m_accelerators != nullptr && TranslateAcceleratorW(m_hwnd, m_accelerators, &msg) != 0;
}

// Ties the window to its object: WM_NCCREATE stores the pointer passed to CreateWindowExW, and
// later messages fetch it from the window's user data.
LRESULT CALLBACK CViewerWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CViewerWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // Set here because OnCreate and Layout already use m_hwnd before CreateWindowExW has returned
    // it.
    self->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CViewerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // A few messages, WM_GETMINMAXINFO among them, arrive before WM_NCCREATE and so have no object
  // yet.
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT CViewerWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returns 0 even when the control could not be started: the window still opens, and
    // RefreshView shows the reason in it.
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize.x = kMinWidth;
      limits->ptMinTrackSize.y = kMinHeight;
      return 0;
    }
    case WM_COMMAND:
      // The low word is the identifier for the menu, for accelerators and for child controls
      // alike, so one handler serves them all.
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // Gives the message text the colours of a plain window instead of the grey of a static
      // control; the returned brush paints its background. A system colour brush must not be
      // deleted.
      if (reinterpret_cast<HWND>(lParam) == m_message) {
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case kShowMarkerMenu:
      ShowMarkerMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    // OnClose destroys the window itself once the settings are written, so the message is not
    // passed to DefWindowProcW.
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // Cleared before the hook goes, so that the hook does nothing more for a window that is
      // being destroyed.
      g_centreOn = nullptr;
      if (m_centring != nullptr) UnhookWindowsHookEx(m_centring);
      m_centring = nullptr;
      if (m_messageFont != nullptr) DeleteObject(m_messageFont);
      m_messageFont = nullptr;
      // Ends the loop in WinMain, whose exit code becomes the 0 given here.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

// Builds the child windows, then reads the settings, then starts the control from them, in that
// order because each step uses the one before. It ends by noting the settings text, against which
// SaveSettings later looks for changes.
void CViewerWindow::OnCreate() {
  m_status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                             m_hwnd, reinterpret_cast<HMENU>(IDC_STATUS), m_instance, nullptr);
  SendMessageW(m_status, SB_SETPARTS, std::size(kStatusEdges), reinterpret_cast<LPARAM>(kStatusEdges));
  // The control gets whole blocks, the window shows what fits: its frame
  // then covers every visible pixel.
  m_clip = CreateWindowExW(0, kClipClass, nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, m_hwnd,
                           reinterpret_cast<HMENU>(IDC_MAP_CLIP), m_instance, nullptr);
  // A child of the clip window, not of the frame, so whatever of it goes beyond the clip window is
  // cut off.
  m_host = CreateWindowExW(0, kHostClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, m_clip,
                           reinterpret_cast<HMENU>(IDC_MAP_HOST), m_instance, nullptr);
  // Hidden until RefreshView has something to say. SS_NOPREFIX keeps an ampersand in a folder name
  // from being taken for an access key.
  m_message = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0, m_hwnd,
                              reinterpret_cast<HMENU>(IDC_MESSAGE), m_instance, nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    // Makes the system's message font a third larger. The height is usually negative, and the sign
    // survives: -12 becomes -16.
    metrics.lfMessageFont.lfHeight = metrics.lfMessageFont.lfHeight * 4 / 3;
    m_messageFont = CreateFontIndirectW(&metrics.lfMessageFont);
    SendMessageW(m_message, WM_SETFONT, reinterpret_cast<WPARAM>(m_messageFont), FALSE);
  }
  // The host has its size before the control is attached to it below.
  Layout();

  ReadSettings();
  // A folder from the command line goes before the saved one, and when both are empty the registry
  // decides, through CurrentClientFolder.
  m_clientFolder = m_options.clientFolder;
  if (m_clientFolder.empty()) m_clientFolder = Widen(m_settings.Get(kClientFolderSetting).value_or(""));
  m_pictureFolder = Widen(m_settings.Get(kPictureFolderSetting).value_or(""));

  // Attach is tried only after Create succeeded. On failure m_startError holds the reason, m_ready
  // stays false, and most methods then return early.
  m_ready = m_map.Create(m_settings, m_startError) && m_map.Attach(m_host, this, m_startError);
  // With no folder chosen the path is left unset, so the control finds its client by itself.
  if (m_ready && !m_clientFolder.empty()) m_map.SetClientPath(WithBackslash(m_clientFolder));
  if (m_ready) {
    for (int map = 0; map < static_cast<int>(m_views.size()); ++map) {
      // The views are stored per map as View0, View1 and so on; a map without an entry keeps no
      // view. MapSizeOf must know every index of m_views, as its result is used unchecked.
      const auto text = m_settings.Get(kViewSettingPrefix + std::to_string(map));
      if (text) m_views[static_cast<std::size_t>(map)] = ParseMapView(*text, *MapSizeOf(map));
    }
    LoadMarkers();
    ShowMarkers();
  }
  // Taken after the control, views and markers are loaded, so it is made from the same state as
  // the text at exit and the two can be compared.
  m_startSettings = SettingsText();
  UpdateTitle();
  RefreshView();
}

void CViewerWindow::ReadSettings() {
  // A missing file starts afresh; a file that is not the viewer's is read
  // as nothing and never written over.
  bool exists = false;
  const std::optional<std::string> text = ReadWholeFile(m_options.settingsPath, exists);
  if (!text) {
    // A file that exists but could not be read is treated like a foreign one: SaveSettings will
    // not replace it.
    m_foreignSettings = exists;
    return;
  }
  // The names by which a settings file is recognised. A file that fails this test is neither
  // parsed nor overwritten.
  if (!SettingsFile::IsSettingsText(*text, {kClientFolderSetting, kWindowSetting, "MapFile", "ZoomLevel",
                                            "xCenter", "yCenter", "DrawStatics"})) {
    m_foreignSettings = true;
    return;
  }
  m_settings = SettingsFile::Parse(*text);
}

// Puts together what would be saved, without saving it. It works on a copy of m_settings, so
// entries that nothing here replaces are kept, and calling it early in OnCreate changes nothing.
std::string CViewerWindow::SettingsText() {
  SettingsFile settings = m_settings;
  if (!m_clientFolder.empty()) settings.Set(kClientFolderSetting, Narrow(m_clientFolder));
  if (!m_pictureFolder.empty()) settings.Set(kPictureFolderSetting, Narrow(m_pictureFolder));
  // An empty text tells SaveSettings that there is nothing to write.
  if (!m_map.Save(settings)) return {};
  const int current = m_map.GetShort(kMapFile);
  for (int map = 0; map < static_cast<int>(m_views.size()); ++map) {
    std::optional<MapView> view = m_views[static_cast<std::size_t>(map)];
    // m_views is brought up to date when a map is left, so the view of the map now shown has to
    // come from the control.
    if (map == current) view = MapView{{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)}, m_map.GetShort(kZoomLevel)};
    // A map that was never shown and had no saved view writes no entry.
    if (view) settings.Set(kViewSettingPrefix + std::to_string(map), FormatMapView(*view));
  }
  SaveMarkers(settings);
  return settings.Format();
}

// The order matters: the placement is read while the window exists, the settings while the control
// can still answer, and only then is the control closed. Clearing m_ready makes the methods that
// messages reach during destruction return early.
void CViewerWindow::OnClose() {
  m_settings.Set(kWindowSetting, PlacementText());
  SaveSettings();
  m_drag.active = false;
  m_map.Close();
  m_ready = false;
  DestroyWindow(m_hwnd);
}

void CViewerWindow::SaveSettings() {
  if (!m_ready) return;
  // A run that changed nothing leaves no file behind: the next start would
  // come to the same view without one.
  const std::string text = SettingsText();
  // This also catches the empty text of a failed SettingsText.
  if (text.empty() || text == m_startSettings) return;
  // The user is told only when there was something to save; a run without changes passes the test
  // above silently.
  if (m_foreignSettings) {
    const std::wstring message = L"The settings were not saved: " + m_options.settingsPath +
                                 L" is not a settings file of the viewer, and it was left as it was.";
    MessageBoxW(m_hwnd, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  const std::wstring folder = FolderOf(m_options.settingsPath);
  // Makes the last folder of the path only, not its parents. The result is ignored because an
  // existing folder fails too, and a real problem shows up in the write below.
  if (!folder.empty()) CreateDirectoryW(folder.c_str(), nullptr);
  // The text is handed over as raw bytes, so the file holds exactly what Format gave.
  const base::Status saved = platform::WriteWholeFile(
      FromWide(m_options.settingsPath),
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!saved) {
    const std::wstring message =
        L"The settings could not be saved to " + m_options.settingsPath + L":\r\n" + Reason(saved);
    MessageBoxW(m_hwnd, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  }
}

// Places the children after a change of size: the status bar at the bottom, the map in the rest,
// and the message text over the same area, since only one of the two is shown at a time.
void CViewerWindow::Layout() {
  // Until OnCreate has made the status bar there is nothing to lay out.
  if (m_status == nullptr) return;
  // The bar works out its own size and place on WM_SIZE, whatever the values, and so its height is
  // read after this.
  SendMessageW(m_status, WM_SIZE, 0, 0);
  RECT client{}, status{};
  GetClientRect(m_hwnd, &client);
  GetWindowRect(m_status, &status);
  // Not below 0, for a window so low that the bar takes up all of it.
  const int height = std::max<int>(0, client.bottom - (status.bottom - status.top));
  MoveWindow(m_clip, 0, 0, client.right, height, TRUE);
  // The host may come out up to 7 pixels larger than the clip window in each direction, and
  // ShowWholeMap allows for that.
  MoveWindow(m_host, 0, 0, WholeBlocksOf(client.right), WholeBlocksOf(height), TRUE);
  // The size grip moves with the corner; the bar is painted again whole.
  InvalidateRect(m_status, nullptr, TRUE);
  const int width = client.right;
  // A tenth of the width at each side, at most 40 pixels: 300 wide gives 30, 800 wide gives 40.
  // The text takes the middle half of the height.
  const int margin = std::min(40, width / 10);
  MoveWindow(m_message, margin, height / 4, std::max(0, width - 2 * margin), height / 2, TRUE);
}

// The one entry for commands from the menu, the keys and the marker menu. What it handles is
// followed by a status update, so the handlers below need not do that themselves.
void CViewerWindow::OnCommand(int id) {
  // Stands before the test of m_ready, so that the viewer can be left when the control did not
  // start. The message is posted, which lets the current command finish first.
  if (id == ID_FILE_EXIT) {
    PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    return;
  }
  if (!m_ready) return;
  if (id == ID_FILE_OPEN_CLIENT) {
    OpenClientFolder();
  } else if (id == ID_FILE_SAVE_VIEW) {
    SaveView();
  } else if (id == ID_FILE_EXPORT) {
    ExportPicture();
  } else if (id >= ID_MAP_0 && id <= ID_MAP_3) {
    // Relies on the four map commands being consecutive: 1012 - 1010 is map 2.
    SelectMap(id - ID_MAP_0);
  } else if (!OnViewCommand(id) && !OnMarkerCommand(id)) {
    return;
  }
  UpdateViewStatus();
  UpdatePointerStatusHere();
}

// Returns true when the command belongs here, even if it had no effect, such as a zoom at the end
// of its range.
bool CViewerWindow::OnViewCommand(int id) {
  switch (id) {
    case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT:
      // From the keys and the menu the view zooms about its centre.
      ZoomAbout(id == ID_VIEW_ZOOM_IN ? 1 : -1, POINT{-1, -1});
      return true;
    case ID_VIEW_WHOLE_MAP:
      ShowWholeMap();
      return true;
    case ID_VIEW_STATICS:
      // The menu's check mark follows in UpdateViewStatus, which OnCommand calls afterwards.
      m_map.PutBool(kDrawStatics, !m_map.GetBool(kDrawStatics));
      return true;
    case ID_VIEW_GOTO:
      DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_GOTO), m_hwnd, &GoToProc, reinterpret_cast<LPARAM>(this));
      return true;
    case ID_VIEW_PROPERTIES:
      // The property frame can change the map, the zoom or the client from outside this class, so
      // markers, message and status are all renewed afterwards.
      m_map.ShowProperties(m_hwnd);
      ShowMarkers();
      RefreshView();
      return true;
    case ID_SCROLL_UP:
    case ID_SCROLL_RIGHT:
    case ID_SCROLL_DOWN:
    case ID_SCROLL_LEFT:
      // The control counts directions in eighths of a turn from up. The commands are consecutive,
      // so up is 0, right 2, down 4 and left 6.
      ScrollView((id - ID_SCROLL_UP) * 2);
      return true;
    default:
      return false;
  }
}

// Handles the marker commands that need no cell; the shape commands are dealt with in
// ShowMarkerMenu, which knows the cell. Returns whether the command was its own.
bool CViewerWindow::OnMarkerCommand(int id) {
  if (id == ID_MARKERS_CLEAR) {
    const auto mine = CurrentMapMarkers();
    if (mine.empty()) return true;
    const std::wstring question = L"Delete all " + std::to_wstring(mine.size()) + L" markers of map " +
                                  std::to_wstring(m_map.GetShort(kMapFile)) + L"?";
    // "No" is the default button, because deleted markers cannot be brought back. The markers of
    // other maps are left alone.
    if (MessageBoxW(m_hwnd, question.c_str(), kTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      return true;
    }
    const int map = m_map.GetShort(kMapFile);
    std::erase_if(m_markers, [&](const Marker& marker) { return marker.map == map; });
    ShowMarkers();
    return true;
  }
  if (id == ID_MARKERS_WINDOW) {
    OpenMarkersWindow();
    return true;
  }
  if (id >= ID_COLOUR_RED && id < ID_COLOUR_RED + static_cast<int>(std::size(kMarkerColours))) {
    // Sets the colour of markers placed from now on; those already there keep theirs.
    m_colour = id - ID_COLOUR_RED;
    return true;
  }
  return false;
}

void CViewerWindow::KeepCurrentView() {
  const int map = m_map.GetShort(kMapFile);
  // A map number from the settings file may be outside the table, and such a view is not kept.
  if (map < 0 || map >= static_cast<int>(m_views.size())) return;
  m_views[static_cast<std::size_t>(map)] =
      MapView{{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)}, m_map.GetShort(kZoomLevel)};
}

// Changes the map and brings back its last view. The number must be from 0 to 3, since it is used
// as an index unchecked; the callers see to that.
void CViewerWindow::SelectMap(int mapNumber) {
  // Must come before the map changes: afterwards the control would report the centre and zoom of
  // the new map.
  KeepCurrentView();
  m_map.PutShort(kMapFile, static_cast<short>(mapNumber));
  // Each map comes back as it was left.
  if (const auto& view = m_views[static_cast<std::size_t>(mapNumber)]) {
    m_map.PutShort(kZoomLevel, static_cast<short>(view->zoom));
    m_map.Call(kSetCenter, {static_cast<short>(view->centre.x), static_cast<short>(view->centre.y)});
  }
  ShowMarkers();
  // -1 keeps the selected row where there is one, here in the list of the other map.
  FillMarkersWindow(-1);
  RefreshView();
}

MapSize CViewerWindow::CurrentMapSize() {
  // For a map number without a size a default-made MapSize takes its place, so callers always get
  // a value.
  return MapSizeOf(m_map.GetShort(kMapFile)).value_or(MapSize{});
}

// Scrolls by a distance that depends on how much is in view, so that a key press moves a similar
// part of the window at each zoom level.
void CViewerWindow::ScrollView(int direction) {
  RECT visible{};
  GetClientRect(m_clip, &visible);
  // 2 and 6 are right and left. The cells in view are counted along the axis of the movement, as
  // the difference between the cells at its two edges.
  const bool across = direction == 2 || direction == 6;
  const int cells = across ? m_map.Call(kCtrlToMapX, {static_cast<short>(visible.right)}) -
                                 m_map.Call(kCtrlToMapX, {0})
                           : m_map.Call(kCtrlToMapY, {static_cast<short>(visible.bottom)}) -
                                 m_map.Call(kCtrlToMapY, {0});
  m_map.Call(kScroll, {static_cast<short>(direction), static_cast<short>(ScrollDistance(cells))});
}

// Zooms by a number of levels and keeps the cell under the pixel in place. A pixel with a negative
// coordinate means to zoom about the centre.
void CViewerWindow::ZoomAbout(int steps, POINT pixel) {
  const int from = m_map.GetShort(kZoomLevel);
  const int to = std::clamp(from + steps, kMinZoomLevel, kMaxZoomLevel);
  // At the end of the range nothing is sent to the control, and the markers need no redrawing.
  if (to == from) return;
  RECT control{};
  // The control's own size is needed here, not the visible one, because its centre is the middle
  // of the whole control.
  GetClientRect(m_map.Window(), &control);
  if (pixel.x < 0 || pixel.y < 0) {
    m_map.PutShort(kZoomLevel, static_cast<short>(to));
  } else {
    const MapSize map = CurrentMapSize();
    const Cell centre{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)};
    // Worked out from the old level and the old centre, so these values must be read before the
    // new level is set.
    const Cell cell{CellAtPixel(centre.x, from, control.right, pixel.x),
                    CellAtPixel(centre.y, from, control.bottom, pixel.y)};
    // The centre which, at the new level, puts that same cell back under the pointer. The map's
    // size is passed along with it, for each axis separately.
    const Cell kept{CentreKeeping(cell.x, pixel.x, centre.x, to, control.right, map.width),
                    CentreKeeping(cell.y, pixel.y, centre.y, to, control.bottom, map.height)};
    m_map.PutShort(kZoomLevel, static_cast<short>(to));
    m_map.Call(kSetCenter, {static_cast<short>(kept.x), static_cast<short>(kept.y)});
  }
  ShowMarkers();
  UpdateViewStatus();
  UpdatePointerStatusHere();
}

void CViewerWindow::ShowWholeMap() {
  RECT visible{};
  GetClientRect(m_clip, &visible);
  // The control is up to 7 pixels larger than what shows of it: the map,
  // centred in the control, is fitted into a little less.
  const MapView view = WholeMapView(CurrentMapSize(), std::max<int>(visible.right - 7, 0),
                                    std::max<int>(visible.bottom - 7, 0));
  m_map.PutShort(kZoomLevel, static_cast<short>(view.zoom));
  m_map.Call(kSetCenter, {static_cast<short>(view.centre.x), static_cast<short>(view.centre.y)});
  ShowMarkers();
}

void CViewerWindow::OnMouseDown(const MouseEvent& event) {
  // Button 1 is the left one. The right one acts on release, in OnMouseUp.
  if (event.button != 1) return;
  if (event.shift & 4) {
    // Shift and a drag mark a rectangle, for the export.
    const MapSize map = CurrentMapSize();
    // A press beyond the map's edge counts as its outermost cell, so the rectangle never leaves
    // the map.
    const Cell cell{std::clamp<int>(m_map.Call(kCtrlToMapX, {static_cast<short>(event.x)}), 0, map.width - 1),
                    std::clamp<int>(m_map.Call(kCtrlToMapY, {static_cast<short>(event.y)}), 0, map.height - 1)};
    // Starts as a single cell, with both corners the same, and belongs to the map now shown.
    m_selection = Selection{true, true, m_map.GetShort(kMapFile), cell, cell};
    SetCapture(m_map.Window());
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    ShowSelection();
    return;
  }
  // Keeps where the drag began and the centre at that moment; DragTo measures each move from these
  // two.
  m_drag.active = true;
  m_drag.x = event.x;
  m_drag.y = event.y;
  m_drag.centre = Cell{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)};
  // Moves outside the map keep dragging until the button comes up; the
  // hand shows the map is held.
  SetCapture(m_map.Window());
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

void CViewerWindow::OnMouseMove(const MouseEvent& event) {
  if (m_selection.dragging) {
    const MapSize map = CurrentMapSize();
    m_selection.to = Cell{std::clamp<int>(m_map.Call(kCtrlToMapX, {static_cast<short>(event.x)}), 0, map.width - 1),
                          std::clamp<int>(m_map.Call(kCtrlToMapY, {static_cast<short>(event.y)}), 0, map.height - 1)};
    // A button that is already up means that its release was not seen; the rectangle ends at this
    // cell.
    if (!(event.button & 1)) m_selection.dragging = false;
    ShowSelection();
  }
  if (m_drag.active) {
    if (event.button & 1) {
      DragTo(event.x, event.y);
    } else {
      // The same for a drag whose release went elsewhere: without this the map would go on
      // following the pointer.
      m_drag.active = false;
    }
  }
  // Done for every move, also during a drag, when the cell under the pointer changes little.
  UpdatePointerStatus(event.x, event.y);
}

void CViewerWindow::OnMouseUp(const MouseEvent& event) {
  // The selection and the drag both use the left button, and a press starts one or the other, so
  // the release ends whichever is active.
  if (event.button == 1 && m_selection.dragging) {
    m_selection.dragging = false;
    ReleaseCapture();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    ShowSelection();
  } else if (event.button == 1 && m_drag.active) {
    m_drag.active = false;
    ReleaseCapture();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  } else if (event.button == 2) {
    // The menu runs a loop of its own: not inside the control's handler.
    PostMessageW(m_hwnd, kShowMarkerMenu, 0, MAKELPARAM(static_cast<short>(event.x), static_cast<short>(event.y)));
  }
}

void CViewerWindow::DragTo(long x, long y) {
  // Both cells are converted in the current view, so their difference is
  // the distance the pointer went, whatever the drag has moved so far.
  const Cell travelled{
      m_map.Call(kCtrlToMapX, {static_cast<short>(x)}) - m_map.Call(kCtrlToMapX, {static_cast<short>(m_drag.x)}),
      m_map.Call(kCtrlToMapY, {static_cast<short>(y)}) - m_map.Call(kCtrlToMapY, {static_cast<short>(m_drag.y)})};
  // Worked out from the centre at the button press, not from the last position, so rounding in one
  // move is not carried into the next.
  const Cell centre = DragCentre(m_drag.centre, travelled, CurrentMapSize());
  m_map.Call(kSetCenter, {static_cast<short>(centre.x), static_cast<short>(centre.y)});
  UpdateViewStatus();
}

// Shows the menu for one cell and carries out the choice. The pixel is in the control's
// coordinates.
void CViewerWindow::ShowMarkerMenu(POINT pixel) {
  // Tested again here because the message was posted, and the map may have been hidden or closed
  // in the meantime.
  if (!m_ready || !IsWindowVisible(m_host)) return;
  const Cell cell{m_map.Call(kCtrlToMapX, {static_cast<short>(pixel.x)}),
                  m_map.Call(kCtrlToMapY, {static_cast<short>(pixel.y)})};
  const MapSize map = CurrentMapSize();
  const bool onMap = cell.x >= 0 && cell.y >= 0 && cell.x < map.width && cell.y < map.height;
  HMENU menu = CreatePopupMenu();
  HMENU colours = CreatePopupMenu();
  // The first line says which cell a marker would mark.
  const std::wstring title = onMap ? L"Mark cell " + Widen(DefaultMarkerName(cell)) + L":" : L"Off the map";
  AppendMenuW(menu, MF_STRING | MF_GRAYED, ID_MARKER_CELL, title.c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (std::size_t i = 0; i < std::size(kMarkerShapes); ++i) {
    // Off the map the shapes are greyed, while the colours and the marker window can still be
    // used.
    AppendMenuW(menu, MF_STRING | (onMap ? 0 : MF_GRAYED), ID_MARKER_CROSS + i, kMarkerShapes[i]);
  }
  // m_shape counts from 1, and so 1 is taken off; m_colour below counts from 0.
  CheckMenuRadioItem(menu, ID_MARKER_CROSS, ID_MARKER_TRIANGLE, ID_MARKER_CROSS + m_shape - 1, MF_BYCOMMAND);
  for (std::size_t i = 0; i < std::size(kMarkerColours); ++i) {
    AppendMenuW(colours, MF_STRING, ID_COLOUR_RED + i, kMarkerColours[i].name);
  }
  CheckMenuRadioItem(colours, ID_COLOUR_RED, ID_COLOUR_BLACK, ID_COLOUR_RED + m_colour, MF_BYCOMMAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The submenu now belongs to the menu, and DestroyMenu on the menu frees both.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), L"C&olour");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, ID_MARKERS_WINDOW, L"&Markers...");
  AppendMenuW(menu, MF_STRING, ID_MARKERS_CLEAR, L"Cl&ear markers...");
  POINT screen = pixel;
  ClientToScreen(m_map.Window(), &screen);
  // TPM_RETURNCMD gives the chosen identifier back instead of sending WM_COMMAND, so the cell is
  // still at hand when a shape is chosen. 0 means that the menu was dismissed.
  const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                                screen.y, 0, m_hwnd, nullptr);
  DestroyMenu(menu);
  if (id >= ID_MARKER_CROSS && id <= ID_MARKER_TRIANGLE) {
    // Turns the command into the control's shape number: the diamond is 1053 - 1051 + 1 = 3.
    if (onMap) PlaceMarker(cell, id - ID_MARKER_CROSS + 1);
  } else if (id != 0) {
    // The other entries take the same way as the main menu, with its status update.
    OnCommand(id);
  }
}

// Adds a marker with the current colour and the cell's default name, and remembers the shape for
// the menu's mark. A second marker on the same cell is allowed.
void CViewerWindow::PlaceMarker(Cell cell, int shape) {
  m_shape = shape;
  m_markers.push_back(Marker{m_map.GetShort(kMapFile), cell, DefaultMarkerName(cell), shape,
                             static_cast<std::uint32_t>(kMarkerColours[m_colour].colour)});
  ShowMarkers();
  FillMarkersWindow(-1);
}

// Returns positions in m_markers, in their order, and not the markers themselves. Row n of the
// marker list is entry n of this result. The positions hold only until m_markers changes.
std::vector<std::size_t> CViewerWindow::CurrentMapMarkers() const {
  std::vector<std::size_t> mine;
  // Asking the control changes nothing here, but GetShort is not const, hence the cast. Without a
  // control -1 stands for no map.
  const int map = m_ready ? const_cast<CMapControl&>(m_map).GetShort(kMapFile) : -1;
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    if (m_markers[i].map == map) mine.push_back(i);
  }
  return mine;
}

void CViewerWindow::ShowMarkers() {
  if (!m_ready) return;
  // The control draws a marker at a size in pixels: they are placed again,
  // sized for the zoom level, whenever it or the map changes.
  m_map.Call(kRemoveDrawObjects, {});
  const short size = static_cast<short>(MarkerSize(m_map.GetShort(kZoomLevel)));
  for (std::size_t i : CurrentMapMarkers()) {
    const Marker& marker = m_markers[i];
    m_map.AddDrawObject(static_cast<short>(marker.cell.x), static_cast<short>(marker.cell.y),
                        static_cast<short>(marker.shape), size, static_cast<long>(marker.colour));
  }
  // The rectangle is drawn anew with the markers, so a change of map also hides or shows it.
  ShowSelection();
}

void CViewerWindow::ShowSelection() {
  if (!m_ready) return;
  m_map.Call(kRemoveDrawRects, {});
  // A rectangle belongs to the map it was drawn on: on another map it is hidden but kept, and it
  // returns with its map.
  if (!m_selection.shown || m_selection.map != m_map.GetShort(kMapFile)) return;
  // The drag may have gone in any direction, so the corners are put in order first.
  const int left = std::min(m_selection.from.x, m_selection.to.x), right = std::max(m_selection.from.x, m_selection.to.x);
  const int top = std::min(m_selection.from.y, m_selection.to.y), bottom = std::max(m_selection.from.y, m_selection.to.y);
  // An outline in yellow.
  m_map.AddDrawRect(static_cast<short>(left), static_cast<short>(top), static_cast<short>(right - left),
                    static_cast<short>(bottom - top), 2, 0x00FFFF);
}

void CViewerWindow::SaveMarkers(SettingsFile& settings) const {
  // The old entries go first. With five markers saved and two left, Marker3 to Marker5 would
  // otherwise stay and come back at the next start.
  settings.RemoveIf(IsMarkerSetting);
  for (std::size_t i = 0; i < m_markers.size(); ++i) {
    settings.Set(kMarkerSettingPrefix + std::to_string(i + 1), MarkerRow(m_markers[i]));
  }
}

// Takes the markers in the order of the entries in the file; the numbers in their names are not
// used. A row that cannot be parsed is skipped without a message.
void CViewerWindow::LoadMarkers() {
  m_markers.clear();
  for (const auto& [name, value] : m_settings.entries()) {
    if (!IsMarkerSetting(name)) continue;
    std::string error;
    if (auto marker = ParseMarkerRow(value, error)) m_markers.push_back(std::move(*marker));
  }
}

void CViewerWindow::OpenMarkersWindow() {
  // The window is made once and afterwards only hidden and shown again, so its place on the screen
  // is kept.
  if (m_markersWindow == nullptr) {
    m_markersWindow = CreateDialogParamW(m_instance, MAKEINTRESOURCEW(IDD_MARKERS), m_hwnd, &MarkersProc,
                                         reinterpret_cast<LPARAM>(this));
  }
  if (m_markersWindow == nullptr) return;
  FillMarkersWindow(-1);
  ShowWindow(m_markersWindow, SW_SHOW);
  SetForegroundWindow(m_markersWindow);
}

// Fills the list again from m_markers and puts the name, title and buttons in step with it. select
// is the row to select, or -1 to keep the present one. Any change to the markers or the map should
// be followed by this call.
void CViewerWindow::FillMarkersWindow(int select) {
  if (m_markersWindow == nullptr) return;
  HWND list = GetDlgItem(m_markersWindow, IDC_MARKER_LIST);
  // Read before the list is emptied, as emptying it loses the selection.
  if (select < 0) select = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const auto mine = CurrentMapMarkers();
  for (std::size_t i : mine) {
    const Marker& marker = m_markers[i];
    // Marker shapes count from 1 and the table of names from 0.
    const std::wstring line = Widen(marker.name) + L"  (" + Widen(DefaultMarkerName(marker.cell)) + L", " +
                              Widen(kMarkerShapeNames[marker.shape - 1]) + L", " + Widen(ColourText(marker.colour)) +
                              L")";
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (!mine.empty()) {
    // Keeps the row within the list: after the last of five rows is deleted, row 4 becomes row 3.
    // With nothing selected the list reports -1, and the first row is taken.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(std::min<int>(std::max(select, 0),
                                                                        static_cast<int>(mine.size()) - 1)), 0);
  }
  const std::wstring title = L"Markers of map " + std::to_wstring(m_map.GetShort(kMapFile)) + L": " +
                             std::to_wstring(mine.size());
  SetDlgItemTextW(m_markersWindow, IDC_MARKER_TITLE, title.c_str());
  const auto selected = SelectedMarker(m_markersWindow);
  SetDlgItemTextW(m_markersWindow, IDC_MARKER_NAME, selected ? Widen(m_markers[*selected].name).c_str() : L"");
  // These act on a marker, so they are off while the map has none; import and export stay
  // available.
  for (int id : {IDC_MARKER_GOTO, IDC_MARKER_RENAME, IDC_MARKER_COLOUR, IDC_MARKER_DELETE, IDC_MARKER_DELETE_ALL}) {
    EnableWindow(GetDlgItem(m_markersWindow, id), !mine.empty());
  }
}

// Turns the selected row into a position in m_markers. This holds while the list has been filled
// from the present markers, in their order, which is why FillMarkersWindow follows each change.
std::optional<std::size_t> CViewerWindow::SelectedMarker(HWND dialog) const {
  const LRESULT row = SendDlgItemMessageW(dialog, IDC_MARKER_LIST, LB_GETCURSEL, 0, 0);
  const auto mine = CurrentMapMarkers();
  if (row < 0 || static_cast<std::size_t>(row) >= mine.size()) return std::nullopt;
  return mine[static_cast<std::size_t>(row)];
}

INT_PTR CALLBACK CViewerWindow::MarkersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<CViewerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Some messages come before WM_INITDIALOG has stored the object.
  if (self == nullptr) return FALSE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) return self->MarkersCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
  if (message == WM_CLOSE) {
    // Closing only hides the window, because OpenMarkersWindow uses it again.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
  }
  return FALSE;
}

bool CViewerWindow::MarkersCommand(HWND dialog, int id, int notification) {
  // Both are read before anything changes: the marker to act on, and the row to return to when the
  // list is filled again.
  const auto selected = SelectedMarker(dialog);
  const int row = static_cast<int>(SendDlgItemMessageW(dialog, IDC_MARKER_LIST, LB_GETCURSEL, 0, 0));
  switch (id) {
    case IDCANCEL:
      ShowWindow(dialog, SW_HIDE);
      return true;
    case IDC_MARKER_LIST:
      if (notification == LBN_SELCHANGE && selected) {
        SetDlgItemTextW(dialog, IDC_MARKER_NAME, Widen(m_markers[*selected].name).c_str());
      }
      // Any other notification of the list ends here; a double click goes on to the next case and
      // centres the map on the marker.
      if (notification != LBN_DBLCLK) return true;
      [[fallthrough]];
    case IDC_MARKER_GOTO:
      if (selected) {
        const Cell cell = m_markers[*selected].cell;
        m_map.Call(kSetCenter, {static_cast<short>(cell.x), static_cast<short>(cell.y)});
        UpdateViewStatus();
      }
      return true;
    case IDC_MARKER_RENAME: {
      if (!selected) return true;
      wchar_t name[256] = {};
      GetDlgItemTextW(dialog, IDC_MARKER_NAME, name, static_cast<int>(std::size(name)));
      std::string text = Narrow(name);
      // A marker is saved as one row of text, so a line break inside its name would split it.
      std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
      // An emptied field gives the marker its default name back, made from its cell.
      m_markers[*selected].name = text.empty() ? DefaultMarkerName(m_markers[*selected].cell) : text;
      FillMarkersWindow(row);
      return true;
    }
    case IDC_MARKER_COLOUR: {
      if (!selected) return true;
      // Static, so the user's own colours are still there when the dialog opens again during this
      // run.
      static COLORREF custom[16] = {};
      CHOOSECOLORW choose{};
      choose.lStructSize = sizeof(choose);
      choose.hwndOwner = dialog;
      choose.rgbResult = m_markers[*selected].colour;
      choose.lpCustColors = custom;
      choose.Flags = CC_RGBINIT | CC_FULLOPEN;
      if (ChooseColorW(&choose)) {
        // Keeps the three colour bytes, with red in the low one, as the marker table has them.
        m_markers[*selected].colour = choose.rgbResult & 0xFFFFFF;
        ShowMarkers();
        FillMarkersWindow(row);
      }
      return true;
    }
    case IDC_MARKER_DELETE:
      if (selected) {
        // Positions after the erased one move down by one, so selected must not be used past this
        // line.
        m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(*selected));
        ShowMarkers();
        FillMarkersWindow(row);
      }
      return true;
    case IDC_MARKER_DELETE_ALL:
      // The same command as in the menu, with its question; a "no" leaves the list as it was.
      OnMarkerCommand(ID_MARKERS_CLEAR);
      FillMarkersWindow(0);
      return true;
    case IDC_MARKER_IMPORT:
      ImportMarkers(dialog);
      return true;
    case IDC_MARKER_EXPORT:
      ExportMarkers(dialog);
      return true;
    default:
      return false;
  }
}

void CViewerWindow::ImportMarkers(HWND owner) {
  const auto answer = AskForFile({FileQuestion::kOpen, owner, L"Import markers",
                                  L"Markers (*.csv)\0*.csv\0All files\0*.*\0"});
  if (!answer) return;
  const std::wstring& path = answer->path;
  bool exists = false;
  const auto text = ReadWholeFile(path, exists);
  if (!text) {
    MessageBoxW(owner, (L"The markers could not be read from " + path + L".").c_str(), kTitle,
                MB_OK | MB_ICONWARNING);
    return;
  }
  const MarkerImport read = ParseMarkersCsv(*text);
  // The markers read are added to those present, whatever their map. Reading the same file twice
  // gives each marker twice.
  m_markers.insert(m_markers.end(), read.markers.begin(), read.markers.end());
  ShowMarkers();
  FillMarkersWindow(-1);
  // Rows that could be read are kept even when others could not; the message lists no more than
  // the first ten problems.
  if (!read.problems.empty()) {
    std::wstring message = std::to_wstring(read.markers.size()) + L" markers were read; " +
                           std::to_wstring(read.problems.size()) + L" lines were not:";
    for (std::size_t i = 0; i < read.problems.size() && i < 10; ++i) message += L"\r\n" + Widen(read.problems[i]);
    MessageBoxW(owner, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  }
}

void CViewerWindow::ExportMarkers(HWND owner) {
  const auto answer = AskForFile(
      {FileQuestion::kSave, owner, L"Export markers", L"Markers (*.csv)\0*.csv\0", L"csv", L"markers.csv"});
  if (!answer) return;
  const std::wstring& path = answer->path;
  // Every map's markers: the file restores them all.
  const std::string text = MarkersCsv(m_markers);
  const base::Status saved = platform::WriteWholeFile(
      FromWide(path), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!saved) {
    const std::wstring message = L"The markers could not be saved to " + path + L":\r\n" + Reason(saved);
    MessageBoxW(owner, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  }
}

// Takes a new client folder, but only after its files have been checked. Until then nothing is
// changed, so a cancel or a wrong folder leaves the present client on show.
void CViewerWindow::OpenClientFolder() {
  const int current = m_map.GetShort(kMapFile);
  const std::wstring title = L"Choose the folder of the game client: the folder with " + NeededFiles(current) + L".";
  const std::optional<std::wstring> chosen = PickFolder(title);
  if (!chosen) return;
  const std::wstring folder = WithBackslash(*chosen);
  // A folder is taken only when it holds a map: the current one, or else the
  // first that it holds, which is then shown.
  int shown = -1;
  // The current map is tried first and the rest in order; once shown is set, the remaining turns
  // do nothing. With map 2 on show and a folder that holds only map 0, map 0 is taken. The range
  // test is for a current number that came from the settings.
  for (int map : {current, 0, 1, 2, 3}) {
    if (shown < 0 && map >= 0 && map <= 3 && MissingFiles(folder, map).empty()) shown = map;
  }
  if (shown < 0) {
    // Names the files missing for the current map, clamped to a real one, as the user most likely
    // wants that map.
    const std::wstring message = L"The folder " + folder + L" was not opened: it is not a client folder.\r\n\r\n"
                                 L"It has no " + JoinMissing(MissingFiles(folder, std::clamp(current, 0, 3))) +
                                 L".\r\n\r\nThe viewer keeps showing the client it showed.";
    MessageBoxW(m_hwnd, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  m_clientFolder = folder;
  m_map.SetClientPath(m_clientFolder);
  // SelectMap keeps the view of the old map and restores that of the new one; it is not needed
  // when the map stays the same.
  if (shown != current) SelectMap(shown);
  UpdateTitle();
  RefreshView();
}

// Asks for a folder, starting at the present one. Nothing comes back when the user cancels or the
// choice has no path in the file system.
std::optional<std::wstring> CViewerWindow::PickFolder(const std::wstring& title) {
  const std::wstring start = CurrentClientFolder();
  // The system's folder dialog, with a field to type a path into.
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                 reinterpret_cast<void**>(&dialog)))) {
    std::optional<std::wstring> picked;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the options already set. FOS_FORCEFILESYSTEM keeps out places that have no path,
    // such as virtual folders.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(L"Open client folder");
    IShellItem* folder = nullptr;
    // The present folder may be gone by now; the dialog then opens where the system chooses.
    if (!start.empty() && SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                                                 reinterpret_cast<void**>(&folder)))) {
      dialog->SetFolder(folder);
      folder->Release();
    }
    dialog->SetOkButtonLabel(L"Open");
    dialog->SetFileNameLabel(L"Folder:");
    // The files a client folder holds, said in the dialog where it can.
    IFileDialogCustomize* customize = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&customize)))) {
      // Not every dialog offers this interface; without it the dialog simply lacks the text.
      customize->AddText(1, title.c_str());
      customize->Release();
    }
    const HRESULT shown = dialog->Show(m_hwnd);
    IShellItem* result = nullptr;
    if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(&result))) {
      wchar_t* path = nullptr;
      if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
        // Copied first, because the string was allocated by the shell and is freed on the next
        // line.
        picked = std::wstring(path);
        CoTaskMemFree(path);
      }
      result->Release();
    }
    dialog->Release();
    // A choice or a cancel ends here. Any other failure means that the dialog could not be shown,
    // and the older browser below is tried.
    if (SUCCEEDED(shown) || shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return picked;
  }
  // Where that dialog is missing, the older folder browser with an edit box.
  BROWSEINFOW browse{};
  browse.hwndOwner = m_hwnd;
  browse.lpszTitle = title.c_str();
  // The new dialog style needs OLE to be initialised on this thread, which WinMain does before the
  // window is made.
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
  browse.lpfn = &StartBrowserAt;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return std::nullopt;
  wchar_t folder[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, folder) != FALSE;
  // The item list belongs to the caller and is freed whether or not it had a path.
  CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return std::wstring(folder);
}

// Saves what is visible, at the size it has on the screen, as PNG or BMP.
void CViewerWindow::SaveView() {
  const auto answer = AskForFile({FileQuestion::kSave, m_hwnd, L"Save view as",
                                  L"PNG image (*.png)\0*.png\0BMP image (*.bmp)\0*.bmp\0", L"png",
                                  L"map.png", PictureFolder()});
  if (!answer) return;
  std::wstring name = answer->path;
  using render::ImageFormat;
  // The ending of the name decides the format, before the file type chosen in the dialog.
  auto format = render::FormatOfFileName(Narrow(name));
  if (!format) {
    // Type 2 is BMP, by its place in the filter above. The ending is added to the name, not put in
    // place of another: "map.xyz" with BMP chosen becomes "map.xyz.bmp", if .xyz is no known
    // format.
    format = answer->filterIndex == 2 ? ImageFormat::Bmp : ImageFormat::Png;
    name += format == ImageFormat::Bmp ? L".bmp" : L".png";
  }
  render::Picture picture;
  std::wstring problem;
  RECT visible{};
  GetClientRect(m_clip, &visible);
  // The visible size is passed, so the part of the control beyond the window's edge does not get
  // into the picture.
  if (!IsWindowVisible(m_host) || !m_map.DrawPicture(picture, visible.right, visible.bottom)) {
    problem = L"There is no map to save.";
  } else {
    const base::Status saved = render::WriteImageFile(FromWide(name), picture, *format);
    if (!saved) problem = L"The view could not be saved to " + name + L":\r\n" + Reason(saved);
  }
  if (!problem.empty()) {
    MessageBoxW(m_hwnd, problem.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  } else {
    // Remembered only after a successful save, so a folder that cannot be written to is not
    // suggested again.
    m_pictureFolder = FolderOf(name);
  }
}

// The first picture goes to the user's pictures, later ones where the last
// one went.
std::wstring CViewerWindow::PictureFolder() const {
  return m_pictureFolder.empty() ? PicturesFolder() : m_pictureFolder;
}

std::optional<std::wstring> CViewerWindow::AskPicturePath(const wchar_t* title, const wchar_t* name) {
  const auto answer = AskForFile(
      {FileQuestion::kSave, m_hwnd, title, L"PNG image (*.png)\0*.png\0", L"png", name, PictureFolder()});
  if (!answer) return std::nullopt;
  std::wstring chosen = answer->path;
  // Adds the ending to any name that is not a PNG name already: "map.bmp" becomes "map.bmp.png".
  if (render::FormatOfFileName(Narrow(chosen)) != render::ImageFormat::Png) chosen += L".png";
  return chosen;
}

// Asks for the extent and zoom, then for a file, and hands both to RunExport. Either dialog can be
// cancelled without any effect on the map.
void CViewerWindow::ExportPicture() {
  if (!IsWindowVisible(m_host)) {
    MessageBoxW(m_hwnd, L"There is no map to export.", kTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  // The dialog starts at the zoom on show, while the choice of extent is remembered from the last
  // export.
  m_exportZoom = m_map.GetShort(kZoomLevel);
  // m_exportWhat is 0 for the view, 1 for the rectangle and 2 for the whole map. A remembered
  // rectangle gives way to the view when this map has none.
  if (m_exportWhat == 1 && !(m_selection.shown && m_selection.map == m_map.GetShort(kMapFile))) m_exportWhat = 0;
  if (DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_EXPORT), m_hwnd, &ExportProc,
                      reinterpret_cast<LPARAM>(this)) != IDOK) {
    return;
  }
  const auto path = AskPicturePath(L"Save the picture as", L"map.png");
  if (!path) return;
  if (RunExport(m_exportWhat, m_exportZoom, *path)) m_pictureFolder = FolderOf(*path);
}

INT_PTR CALLBACK CViewerWindow::ExportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<CViewerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  return self->ExportDialog(dialog, message, wParam) ? TRUE : FALSE;
}

// Returns whether the message was handled. The chosen values reach m_exportZoom and m_exportWhat
// only on OK, so a cancel keeps the old ones.
bool CViewerWindow::ExportDialog(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    const bool selected = m_selection.shown && m_selection.map == m_map.GetShort(kMapFile);
    EnableWindow(GetDlgItem(dialog, IDC_EXPORT_RECTANGLE), selected);
    // The three radio buttons have consecutive identifiers in the order of m_exportWhat.
    CheckRadioButton(dialog, IDC_EXPORT_VIEW, IDC_EXPORT_WHOLE_MAP, IDC_EXPORT_VIEW + m_exportWhat);
    // TRUE makes the number signed, as zoom levels can be negative.
    SetDlgItemInt(dialog, IDC_EXPORT_ZOOM, static_cast<UINT>(m_exportZoom), TRUE);
    UpdateExportSize(dialog);
    return true;
  }
  if (message != WM_COMMAND) return false;
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  // Either the extent or the zoom changed, so the size in pixels is worked out again as the user
  // types.
  if ((id >= IDC_EXPORT_VIEW && id <= IDC_EXPORT_WHOLE_MAP) || (id == IDC_EXPORT_ZOOM && HIWORD(wParam) == EN_CHANGE)) {
    UpdateExportSize(dialog);
    return true;
  }
  if (id != IDOK) return false;
  BOOL ok = FALSE;
  const int zoom = static_cast<int>(GetDlgItemInt(dialog, IDC_EXPORT_ZOOM, &ok, TRUE));
  // The text below repeats the limits as plain numbers and has to be changed together with the
  // constants. The dialog stays open for another try.
  if (!ok || zoom < kMinZoomLevel || zoom > kMaxZoomLevel) {
    MessageBoxW(dialog, L"The zoom level must be a whole number from -4 to 8.", L"Export picture",
                MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, IDC_EXPORT_ZOOM));
    return true;
  }
  m_exportZoom = zoom;
  for (int what = 0; what < 3; ++what) {
    if (IsDlgButtonChecked(dialog, IDC_EXPORT_VIEW + what) == BST_CHECKED) m_exportWhat = what;
  }
  EndDialog(dialog, IDOK);
  return true;
}

namespace {

// The export's progress window: Cancel (or Escape) marks it cancelled.
INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // The dialog has no link to RunExport, so the wish is left as a property on its window, which
    // the export looks for each time it handles messages.
    SetPropW(dialog, L"OrvaneCancelled", reinterpret_cast<HANDLE>(1));
    // Shows that the press was taken while the strip being painted is finished.
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    return TRUE;
  }
  return FALSE;
}

// Picks the extent by its number; any value other than 1 and 2 gives the view.
render::Region RegionOf(int what, const render::Region& view, const render::Region& selection, int map) {
  if (what == 1) return selection;
  if (what == 2) return render::WholeMap(map);
  return view;
}

}  // namespace

// Gives the chosen extent in cells, with right and bottom just past the last cell. SnapRegion
// still has to fit it to the map and the zoom.
render::Region CViewerWindow::ExportRegion(int what, int map) {
  RECT visible{};
  GetClientRect(m_clip, &visible);
  const render::Region view{m_map.Call(kCtrlToMapX, {0}), m_map.Call(kCtrlToMapY, {0}),
                            m_map.Call(kCtrlToMapX, {static_cast<short>(visible.right)}),
                            m_map.Call(kCtrlToMapY, {static_cast<short>(visible.bottom)})};
  // The corners of a selection are both inside it, hence the + 1: cells 10 to 12 become 10 to 13,
  // which is three cells.
  const render::Region selection{std::min(m_selection.from.x, m_selection.to.x),
                                 std::min(m_selection.from.y, m_selection.to.y),
                                 std::max(m_selection.from.x, m_selection.to.x) + 1,
                                 std::max(m_selection.from.y, m_selection.to.y) + 1};
  return RegionOf(what, view, selection, map);
}

// Shows the size the picture would have. The text is empty while the zoom field holds no valid
// level, as in the middle of typing, or when the extent gives no region.
void CViewerWindow::UpdateExportSize(HWND dialog) {
  BOOL ok = FALSE;
  const int zoom = static_cast<int>(GetDlgItemInt(dialog, IDC_EXPORT_ZOOM, &ok, TRUE));
  int what = 0;
  for (int i = 0; i < 3; ++i) {
    if (IsDlgButtonChecked(dialog, IDC_EXPORT_VIEW + i) == BST_CHECKED) what = i;
  }
  std::wstring text = L"";
  const int map = m_map.GetShort(kMapFile);
  if (ok && zoom >= kMinZoomLevel && zoom <= kMaxZoomLevel) {
    if (const auto region = render::SnapRegion(map, zoom, ExportRegion(what, map))) {
      const render::Cell size = render::RegionPixels(zoom, *region);
      // The region's right and bottom are past its end, so 1 is taken off to name the last cell.
      text = L"The picture: " + std::to_wstring(size.x) + L" x " + std::to_wstring(size.y) + L" pixels, cells " +
             std::to_wstring(region->left) + L", " + std::to_wstring(region->top) + L" to " +
             std::to_wstring(region->right - 1) + L", " + std::to_wstring(region->bottom - 1) + L".";
    }
  }
  SetDlgItemTextW(dialog, IDC_EXPORT_SIZE, text.c_str());
}

// Renders the region strip by strip into a PNG held in memory and writes the file at the end. True
// only when the file was written; a cancel gives false without a message, other failures show one.
bool CViewerWindow::RunExport(int what, int zoom, const std::wstring& path) {
  const int map = m_map.GetShort(kMapFile);
  const auto region = render::SnapRegion(map, zoom, ExportRegion(what, map));
  if (!region) return false;

  // The picture is made by the control's own code, as orvane-render makes
  // it: the same client, map, statics and markers.
  render::Request request;
  request.client = FromWide(CurrentClientFolder());
  request.map = map;
  request.zoom = zoom;
  request.statics = m_map.GetBool(kDrawStatics);
  request.output = FromWide(path);
  // The marker size for the zoom of the picture, which can differ from the zoom on the screen.
  const int size = MarkerSize(zoom);
  for (std::size_t i : CurrentMapMarkers()) {
    const Marker& marker = m_markers[i];
    request.markers.push_back({marker.cell.x, marker.cell.y, marker.shape, size, static_cast<long long>(marker.colour)});
  }

  // A window with a progress bar and Cancel, kept answering between strips.
  HWND progress = CreateDialogParamW(m_instance, MAKEINTRESOURCEW(IDD_PROGRESS), m_hwnd, &ProgressProc, 0);
  const render::Cell pixels = render::RegionPixels(zoom, *region);
  bool cancelled = false;
  long long rows = 0;
  if (progress != nullptr) {
    const std::wstring text = L"A picture of " + std::to_wstring(pixels.x) + L" x " + std::to_wstring(pixels.y) +
                              L" pixels to " + NameOf(path);
    SetDlgItemTextW(progress, IDC_PROGRESS_TEXT, text.c_str());
    SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 1000);
    ShowWindow(progress, SW_SHOW);
    // With the main window disabled the progress window acts as a modal one: the user cannot
    // change the map or start a second export while messages are being handled here.
    EnableWindow(m_hwnd, FALSE);
  }
  const auto pump = [&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessageW gives the progress window its keyboard handling, so that Escape arrives
      // there as IDCANCEL.
      if (progress == nullptr || !IsDialogMessageW(progress, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (progress != nullptr && GetPropW(progress, L"OrvaneCancelled") != nullptr) cancelled = true;
  };
  // Lets the progress window paint itself before the first strip keeps the thread busy.
  pump();
  // Strips of a few hundred rows: the progress moves and Cancel is heard
  // often, while each strip is still painted in tiles.
  const long long step = zoom >= 0 ? std::max<long long>(8, 256 >> zoom) / 8 * 8 : (256LL << -zoom) / 8 * 8;
  // The encoder takes int sizes, while the pixel counts of a large region are wider and are capped
  // here.
  render::PngRowEncoder encoder(static_cast<int>(std::min<long long>(pixels.x, 0x7FFFFFFF)),
                                static_cast<int>(std::min<long long>(pixels.y, 0x7FFFFFFF)));
  render::Outcome outcome;
  // top counts cells, and so does step, in multiples of 8: 256 at zoom 0, 64 at zoom 2, never
  // below 8, and 1024 at zoom -2. A failed strip or a cancel ends the loop.
  for (long long top = region->top; top < region->bottom && outcome && !cancelled; top += step) {
    // The last strip is cut at the region's end.
    const render::Region strip{region->left, top, region->right, std::min(region->bottom, top + step)};
    outcome = render::RenderRegion(request, strip, [&](const render::Picture& band) -> render::Outcome {
      if (!encoder.AddRows(band.bgr.data(), band.height)) {
        return {render::FailureKind::kOutOfMemory, "not enough memory for the picture"};
      }
      rows += band.height;
      if (progress != nullptr) {
        // In thousandths of the height: 300 rows of 1200 put the bar at 250.
        SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(rows * 1000 / pixels.y), 0);
      }
      pump();
      // Reported as a failure so that the renderer stops within the strip; cancelled is tested
      // first below, so no message follows.
      if (cancelled) return {render::FailureKind::kCancelled, "cancelled"};
      return {};
    });
  }
  std::wstring problem;
  if (!cancelled && outcome) {
    const std::vector<std::uint8_t> bytes = encoder.Finish();
    // Empty bytes mean that the encoder could not finish, and then nothing is written. A cancelled
    // or failed export does not get this far.
    const base::Status written = bytes.empty() ? base::Status() : platform::WriteWholeFile(request.output, bytes);
    if (bytes.empty()) {
      problem = L"There is not enough memory for a picture of this size: choose a smaller zoom level.";
    } else if (!written.ok()) {
      problem = L"The picture could not be saved to " + path + L":\r\n" + Reason(written);
    }
  } else if (!cancelled) {
    problem = L"The picture could not be made: " + Widen(outcome.message) + L".";
  }
  if (progress != nullptr) {
    // Enabled before the progress window is destroyed; the other way round the system would find
    // the main window disabled and activate another program's window.
    EnableWindow(m_hwnd, TRUE);
    RemovePropW(progress, L"OrvaneCancelled");
    DestroyWindow(progress);
    SetForegroundWindow(m_hwnd);
  }
  if (!problem.empty()) MessageBoxW(m_hwnd, problem.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  return problem.empty() && !cancelled;
}

// Fills the fields with the present centre and the range allowed on this map; everything after
// that goes to GoToDialog.
INT_PTR CALLBACK CViewerWindow::GoToProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<CViewerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  if (message == WM_INITDIALOG) {
    const MapSize map = self->CurrentMapSize();
    SetDlgItemInt(dialog, IDC_GOTO_X, static_cast<UINT>(self->m_map.GetShort(kXCenter)), FALSE);
    SetDlgItemInt(dialog, IDC_GOTO_Y, static_cast<UINT>(self->m_map.GetShort(kYCenter)), FALSE);
    const std::wstring range = L"X 0 to " + std::to_wstring(map.width - 1) + L", Y 0 to " +
                               std::to_wstring(map.height - 1);
    SetDlgItemTextW(dialog, IDC_GOTO_RANGE, range.c_str());
    return TRUE;
  }
  if (message == WM_COMMAND) return self->GoToDialog(dialog, wParam) ? TRUE : FALSE;
  return FALSE;
}

// Centres the map on the cell typed in. A cell off the map is refused with a message, and the
// dialog stays open.
bool CViewerWindow::GoToDialog(HWND dialog, WPARAM command) {
  if (LOWORD(command) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  if (LOWORD(command) != IDOK) return false;
  const MapSize map = CurrentMapSize();
  BOOL xOk = FALSE, yOk = FALSE;
  // Read as unsigned: a minus sign, letters or an empty field clear the flag and count as outside.
  const UINT x = GetDlgItemInt(dialog, IDC_GOTO_X, &xOk, FALSE);
  const UINT y = GetDlgItemInt(dialog, IDC_GOTO_Y, &yOk, FALSE);
  const bool xInside = xOk && x < static_cast<UINT>(map.width);
  const bool yInside = yOk && y < static_cast<UINT>(map.height);
  if (!xInside || !yInside) {
    const std::wstring message = L"The cell must lie on the map: X 0 to " + std::to_wstring(map.width - 1) +
                                 L", Y 0 to " + std::to_wstring(map.height - 1) + L".";
    MessageBoxW(dialog, message.c_str(), L"Go to", MB_OK | MB_ICONWARNING);
    // Puts the user in the first field that is wrong: in X when X is wrong, else in Y.
    SetFocus(GetDlgItem(dialog, xInside ? IDC_GOTO_Y : IDC_GOTO_X));
    return true;
  }
  m_map.Call(kSetCenter, {static_cast<short>(x), static_cast<short>(y)});
  EndDialog(dialog, IDOK);
  UpdateViewStatus();
  return true;
}

// Says why no map can be shown, or returns empty when one can. The order of the tests matters:
// later ones need a working control, a client and a valid map number.
std::wstring CViewerWindow::ClientProblem() {
  if (!m_ready) return m_startError;
  if (m_clientFolder.empty() && !RegistryNamesAClient()) return NoClientMessage();
  const int mapNumber = m_map.GetShort(kMapFile);
  // Tested before MissingFiles, so that no files are looked up for a map that does not exist.
  if (mapNumber < 0 || mapNumber > 3) {
    return L"The saved map number " + std::to_wstring(mapNumber) + L" is not a map: choose map 0 to 3.";
  }
  const auto missing = MissingFiles(CurrentClientFolder(), mapNumber);
  if (missing.empty()) return {};
  return L"Map " + std::to_wstring(mapNumber) + L" cannot be shown: the client folder\r\n" +
         CurrentClientFolder() + L"\r\nhas no " + JoinMissing(missing) +
         L".\r\n\r\nChoose the client's folder with File > Open client folder (Ctrl+O), or another map.";
}

// The folder chosen by the user, or else the one in the registry; empty when there is neither.
std::wstring CViewerWindow::CurrentClientFolder() {
  return m_clientFolder.empty() ? RegistryClientFolder() : WithBackslash(m_clientFolder);
}

void CViewerWindow::UpdateTitle() {
  std::wstring title = kTitle;
  // Pointers of 8 bytes mean a 64-bit build.
  if (sizeof(void*) == 8) title += L" (64-bit)";
  const std::wstring folder = CurrentClientFolder();
  if (!folder.empty()) title += L" - " + folder;
  SetWindowTextW(m_hwnd, title.c_str());
}

// Gives "left,top,right,bottom,maximised", such as "10,10,810,610,0", in the form that
// RestorePlacement reads. The rectangle is that of the restored window, even while it is maximised
// or minimised.
std::string CViewerWindow::PlacementText() const {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(m_hwnd, &placement)) return {};
  const RECT& r = placement.rcNormalPosition;
  // A window minimised from its maximised state counts as maximised, since that is how it would
  // come back.
  const bool maximised = placement.showCmd == SW_SHOWMAXIMIZED ||
                         (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED));
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "," + (maximised ? "1" : "0");
}

void CViewerWindow::RestorePlacement(int show) {
  long left = 0, top = 0, right = 0, bottom = 0;
  int maximised = 0;
  char end = 0;
  const std::string text = m_settings.Get(kWindowSetting).value_or("");
  // Exactly five values are wanted: the %c at the end catches text after them and makes the count
  // 6. Missing or damaged text, or a window below the minimum size, leads to the system's own
  // placement.
  if (std::sscanf(text.c_str(), "%ld,%ld,%ld,%ld,%d%c", &left, &top, &right, &bottom, &maximised, &end) != 5 ||
      right - left < kMinWidth || bottom - top < kMinHeight) {
    ShowWindow(m_hwnd, show);
    return;
  }
  // Kept on a monitor that is there now: a window saved on one since
  // removed comes back on the nearest, whole where it fits.
  RECT saved{left, top, right, bottom};
  MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromRect(&saved, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // First the size is cut to the work area, then the position is moved into it, so the upper bound
  // of each clamp is not below the lower one. On a work area from 0 to 1920, a window saved at
  // 3000 and 800 wide comes back at 1120.
  const long width = std::min<long>(right - left, work.right - work.left);
  const long height = std::min<long>(bottom - top, work.bottom - work.top);
  const long x = std::clamp<long>(left, work.left, work.right - width);
  const long y = std::clamp<long>(top, work.top, work.bottom - height);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // Read first, so that the fields not replaced here keep their present values.
  GetWindowPlacement(m_hwnd, &placement);
  placement.rcNormalPosition = RECT{x, y, x + width, y + height};
  // The saved maximised state applies only to an ordinary start; a shortcut that asks for a
  // minimised window, for instance, is obeyed.
  const bool plain = show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT || show == SW_SHOW;
  placement.showCmd = maximised && plain ? SW_SHOWMAXIMIZED : show;
  SetWindowPlacement(m_hwnd, &placement);
}

// Shows either the map or the reason why there is none. To be called whenever the client, the map
// or the control's properties may have changed.
void CViewerWindow::RefreshView() {
  const std::wstring problem = ClientProblem();
  SetWindowTextW(m_message, problem.c_str());
  // Hiding the clip window hides the host inside it, and so IsWindowVisible(m_host) serves as the
  // test for "a map is on show" elsewhere.
  ShowWindow(m_clip, problem.empty() ? SW_SHOW : SW_HIDE);
  ShowWindow(m_message, problem.empty() ? SW_HIDE : SW_SHOW);
  // The cell and height belonged to the view before; the next move of the pointer fills them
  // again.
  SetStatus(kCellPart, "");
  SetStatus(kHeightPart, "");
  UpdateViewStatus();
}

// Brings the status bar and the menu's marks into line with the control, reading its values afresh
// each time so that no copy can go stale.
void CViewerWindow::UpdateViewStatus() {
  if (!m_ready) return;
  const int mapNumber = m_map.GetShort(kMapFile);
  SetStatus(kMapPart, MapText(mapNumber));
  SetStatus(kZoomPart, ZoomText(m_map.GetShort(kZoomLevel)));
  SetStatus(kCentrePart, CentreText(Cell{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)}));
  HMENU menu = GetMenu(m_hwnd);
  // A map number outside the menu leaves the mark where it was.
  if (mapNumber >= 0 && mapNumber <= 3) {
    CheckMenuRadioItem(menu, ID_MAP_0, ID_MAP_3, ID_MAP_0 + mapNumber, MF_BYCOMMAND);
  }
  CheckMenuItem(menu, ID_VIEW_STATICS, MF_BYCOMMAND | (m_map.GetBool(kDrawStatics) ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuRadioItem(menu, ID_COLOUR_RED, ID_COLOUR_BLACK, ID_COLOUR_RED + m_colour, MF_BYCOMMAND);
}

// After a scroll or a zoom another cell lies under a pointer that has not moved, and no mouse
// event reports it, so the position is asked for here.
void CViewerWindow::UpdatePointerStatusHere() {
  if (!m_ready || !IsWindowVisible(m_host)) return;
  POINT pixel{};
  GetCursorPos(&pixel);
  ScreenToClient(m_map.Window(), &pixel);
  RECT visible{};
  GetClientRect(m_clip, &visible);
  // With the pointer outside the visible map the last cell stays on show.
  if (pixel.x < 0 || pixel.y < 0 || pixel.x >= visible.right || pixel.y >= visible.bottom) return;
  UpdatePointerStatus(pixel.x, pixel.y);
}

void CViewerWindow::UpdatePointerStatus(long x, long y) {
  const Cell cell{m_map.Call(kCtrlToMapX, {static_cast<short>(x)}), m_map.Call(kCtrlToMapY, {static_cast<short>(y)})};
  const MapSize map = CurrentMapSize();
  SetStatus(kCellPart, CellText(cell, map));
  // The height is asked for only on the map; beyond its edge that part of the bar is left empty.
  const bool onMap = cell.x >= 0 && cell.y >= 0 && cell.x < map.width && cell.y < map.height;
  SetStatus(kHeightPart, onMap ? HeightText(static_cast<short>(m_map.Call(
                                     kGetMapHeight, {static_cast<short>(cell.x), static_cast<short>(cell.y)})))
                               : "");
}

void CViewerWindow::SetStatus(int part, const std::string& text) {
  const std::wstring wide = Widen(text);
  // SendMessageW returns after the bar has dealt with the text, so the local string lives long
  // enough.
  SendMessageW(m_status, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace orvane::viewer
