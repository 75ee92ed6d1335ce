#include "viewer/win32/viewer_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "mapcontrol/data/client_discovery.h"
#include "viewer/image_file.h"
#include "viewer/win32/viewer_resource_ids.h"
#include "viewer/win32/wide_text.h"

namespace orvane::viewer {
namespace {

constexpr const wchar_t* kWindowClass = L"OrvaneViewer";
// The window the control is placed in; tests find the map by it.
constexpr const wchar_t* kHostClass = L"OrvaneViewerMap";
constexpr UINT kShowMarkerMenu = WM_APP + 1;
constexpr const char* kClientFolderSetting = "ClientFolder";

// Status bar parts, left to right, and where each ends.
enum StatusPart { kMapPart, kZoomPart, kCentrePart, kCellPart, kHeightPart };
constexpr int kStatusEdges[] = {70, 140, 290, 430, -1};

constexpr short kMarkerSize = 4;
struct MarkerColour {
  const wchar_t* name;
  long colour;  // red in the low byte
};
constexpr MarkerColour kMarkerColours[] = {
    {L"&Red", 0x0000FF},    {L"&Green", 0x00FF00}, {L"&Blue", 0xFF0000},
    {L"&Yellow", 0x00FFFF}, {L"&White", 0xFFFFFF}, {L"Blac&k", 0x000000},
};
constexpr const wchar_t* kMarkerShapes[] = {L"&Cross",  L"&Square", L"&Diamond",
                                            L"&Pixel", L"C&ircle", L"&Triangle"};

// The files the control reads to show a map, by their file table slots:
// the map, static index and statics files of the map, and the radar
// colours, without which every cell is black.
struct MapFiles {
  short slots[4];
};
constexpr MapFiles kMapFiles[] = {{{0, 1, 2, 35}}, {{0, 1, 2, 35}}, {{37, 38, 39, 35}}, {{48, 49, 50, 35}}};

// Whether the registry names a client, found where the control finds it.
bool RegistryNamesAClient() { return !FindClientDirectory(platform::SystemRegistry()).directory.empty(); }

// The message shown when neither a chosen folder nor the registry names a
// client: where it looked and what to do.
std::wstring NoClientMessage() {
  std::wstring message =
      L"No client found.\r\n\r\nNo client folder is chosen, and the registry names\r\n"
      L"none: looked in HKEY_LOCAL_MACHINE\\SOFTWARE at\r\n";
  // Each key once, in the order tried: the current installers' keys are
  // looked in under HKEY_CURRENT_USER as well.
  for (const ClientRegistryKey& key : kClientRegistryKeys) {
    if (key.root != platform::RegistryRoot::kLocalMachine) continue;
    const std::u16string_view path = key.subKey.substr(key.subKey.find(u'\\') + 1);
    message += std::wstring(path.begin(), path.end()) + L"\r\n";
  }
  message += L"(the last three in HKEY_CURRENT_USER\\SOFTWARE too).\r\n\r\n"
             L"Open one with File > Open client folder (Ctrl+O).";
  return message;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(0, slash + 1);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  return current;
}

std::wstring NameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::wstring SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text != nullptr ? text : L"error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return message;
}

// Writes `bytes` to `path` through a temporary file beside it, so that a
// failed write leaves the old file as it was.
DWORD WriteWholeFile(const std::wstring& path, const void* bytes, std::size_t size) {
  const std::wstring temporary = path + L".new";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
  if (error != ERROR_SUCCESS) DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace

bool CViewerWindow::Create(HINSTANCE instance, const ViewerOptions& options, int show) {
  m_instance = instance;
  m_options = options;

  WNDCLASSEXW frame{};
  frame.cbSize = sizeof(frame);
  frame.lpfnWndProc = &WindowProc;
  frame.hInstance = instance;
  frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  frame.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  frame.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
  frame.lpszClassName = kWindowClass;
  WNDCLASSEXW host{};
  host.cbSize = sizeof(host);
  host.lpfnWndProc = &DefWindowProcW;
  host.hInstance = instance;
  host.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  host.lpszClassName = kHostClass;
  if (!RegisterClassExW(&frame) || !RegisterClassExW(&host)) return false;
  m_accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));

  m_hwnd = CreateWindowExW(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                           CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, this);
  if (m_hwnd == nullptr) return false;
  ShowWindow(m_hwnd, show);
  UpdateWindow(m_hwnd);
  return true;
}

bool CViewerWindow::PreTranslate(MSG& msg) {
  if (m_hwnd == nullptr || (msg.hwnd != m_hwnd && !IsChild(m_hwnd, msg.hwnd))) return false;
  if (msg.message == WM_MOUSEWHEEL) {
    if (m_ready) {
      for (int notches = m_wheel.Add(GET_WHEEL_DELTA_WPARAM(msg.wParam)); notches != 0;
           notches += notches > 0 ? -1 : 1) {
        m_map.Call(notches > 0 ? kZoomIn : kZoomOut, {});
      }
      UpdateViewStatus();
    }
    return true;
  }
  return m_accelerators != nullptr && TranslateAcceleratorW(m_hwnd, m_accelerators, &msg) != 0;
}

LRESULT CALLBACK CViewerWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CViewerWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CViewerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT CViewerWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == m_message) {
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case kShowMarkerMenu:
      ShowMarkerMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      if (m_messageFont != nullptr) DeleteObject(m_messageFont);
      m_messageFont = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void CViewerWindow::OnCreate() {
  m_status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                             m_hwnd, reinterpret_cast<HMENU>(IDC_STATUS), m_instance, nullptr);
  SendMessageW(m_status, SB_SETPARTS, std::size(kStatusEdges), reinterpret_cast<LPARAM>(kStatusEdges));
  m_host = CreateWindowExW(0, kHostClass, nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, m_hwnd,
                           reinterpret_cast<HMENU>(IDC_MAP_HOST), m_instance, nullptr);
  m_message = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0, m_hwnd,
                              reinterpret_cast<HMENU>(IDC_MESSAGE), m_instance, nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    metrics.lfMessageFont.lfHeight = metrics.lfMessageFont.lfHeight * 4 / 3;
    m_messageFont = CreateFontIndirectW(&metrics.lfMessageFont);
    SendMessageW(m_message, WM_SETFONT, reinterpret_cast<WPARAM>(m_messageFont), FALSE);
  }
  Layout();

  // The saved settings; a missing or unreadable file starts afresh.
  std::ifstream in(m_options.settingsPath.c_str(), std::ios::binary);
  if (in) m_settings = SettingsFile::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  m_clientFolder = m_options.clientFolder;
  if (m_clientFolder.empty()) m_clientFolder = Widen(m_settings.Get(kClientFolderSetting).value_or(""));

  m_ready = m_map.Create(m_settings, m_startError) && m_map.Attach(m_host, this, m_startError);
  if (m_ready && !m_clientFolder.empty()) m_map.SetClientPath(WithBackslash(m_clientFolder));
  m_startSettings = SettingsText();
  RefreshView();
}

std::string CViewerWindow::SettingsText() {
  SettingsFile settings = m_settings;
  if (!m_clientFolder.empty()) settings.Set(kClientFolderSetting, Narrow(m_clientFolder));
  if (!m_map.Save(settings)) return {};
  return settings.Format();
}

void CViewerWindow::OnClose() {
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
  if (text.empty() || text == m_startSettings) return;
  const std::wstring folder = FolderOf(m_options.settingsPath);
  if (!folder.empty()) CreateDirectoryW(folder.c_str(), nullptr);
  const DWORD error = WriteWholeFile(m_options.settingsPath, text.data(), text.size());
  if (error != ERROR_SUCCESS) {
    const std::wstring message =
        L"The settings could not be saved to " + m_options.settingsPath + L":\r\n" + SystemMessage(error);
    MessageBoxW(m_hwnd, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  }
}

void CViewerWindow::Layout() {
  if (m_status == nullptr) return;
  SendMessageW(m_status, WM_SIZE, 0, 0);
  RECT client{}, status{};
  GetClientRect(m_hwnd, &client);
  GetWindowRect(m_status, &status);
  const int height = std::max<int>(0, client.bottom - (status.bottom - status.top));
  MoveWindow(m_host, 0, 0, client.right, height, TRUE);
  const int width = client.right;
  const int margin = std::min(40, width / 10);
  MoveWindow(m_message, margin, height / 4, std::max(0, width - 2 * margin), height / 2, TRUE);
}

void CViewerWindow::OnCommand(int id) {
  if (id == ID_FILE_EXIT) {
    PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    return;
  }
  if (!m_ready) return;
  switch (id) {
    case ID_FILE_OPEN_CLIENT:
      OpenClientFolder();
      break;
    case ID_FILE_SAVE_VIEW:
      SaveView();
      break;
    case ID_MAP_0:
    case ID_MAP_1:
    case ID_MAP_2:
    case ID_MAP_3:
      SelectMap(id - ID_MAP_0);
      break;
    case ID_VIEW_ZOOM_IN:
      m_map.Call(kZoomIn, {});
      break;
    case ID_VIEW_ZOOM_OUT:
      m_map.Call(kZoomOut, {});
      break;
    case ID_VIEW_STATICS:
      m_map.PutBool(kDrawStatics, !m_map.GetBool(kDrawStatics));
      break;
    case ID_VIEW_GOTO:
      DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_GOTO), m_hwnd, &GoToProc, reinterpret_cast<LPARAM>(this));
      break;
    case ID_VIEW_PROPERTIES:
      m_map.ShowProperties(m_hwnd);
      RefreshView();
      break;
    case ID_SCROLL_UP:
      ScrollView(0);
      break;
    case ID_SCROLL_RIGHT:
      ScrollView(2);
      break;
    case ID_SCROLL_DOWN:
      ScrollView(4);
      break;
    case ID_SCROLL_LEFT:
      ScrollView(6);
      break;
    case ID_MARKERS_CLEAR:
      m_map.Call(kRemoveDrawObjects, {});
      break;
    default:
      if (id >= ID_COLOUR_RED && id < ID_COLOUR_RED + static_cast<int>(std::size(kMarkerColours))) {
        m_colour = id - ID_COLOUR_RED;
      }
      break;
  }
  UpdateViewStatus();
}

void CViewerWindow::SelectMap(int mapNumber) {
  m_map.PutShort(kMapFile, static_cast<short>(mapNumber));
  RefreshView();
}

MapSize CViewerWindow::CurrentMapSize() {
  return MapSizeOf(m_map.GetShort(kMapFile)).value_or(MapSize{});
}

void CViewerWindow::ScrollView(int direction) {
  RECT client{};
  GetClientRect(m_map.Window(), &client);
  const bool across = direction == 2 || direction == 6;
  const int cells = across ? m_map.Call(kCtrlToMapX, {static_cast<short>(client.right)}) -
                                 m_map.Call(kCtrlToMapX, {0})
                           : m_map.Call(kCtrlToMapY, {static_cast<short>(client.bottom)}) -
                                 m_map.Call(kCtrlToMapY, {0});
  m_map.Call(kScroll, {static_cast<short>(direction), static_cast<short>(ScrollDistance(cells))});
}

void CViewerWindow::OnMouseDown(const MouseEvent& event) {
  if (event.button != 1) return;
  m_drag.active = true;
  m_drag.x = event.x;
  m_drag.y = event.y;
  m_drag.centre = Cell{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)};
  // Moves outside the map keep dragging until the button comes up.
  SetCapture(m_map.Window());
}

void CViewerWindow::OnMouseMove(const MouseEvent& event) {
  if (m_drag.active) {
    if (event.button & 1) {
      DragTo(event.x, event.y);
    } else {
      m_drag.active = false;
    }
  }
  UpdatePointerStatus(event.x, event.y);
}

void CViewerWindow::OnMouseUp(const MouseEvent& event) {
  if (event.button == 1 && m_drag.active) {
    m_drag.active = false;
    ReleaseCapture();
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
  const Cell centre = DragCentre(m_drag.centre, travelled, CurrentMapSize());
  m_map.Call(kSetCenter, {static_cast<short>(centre.x), static_cast<short>(centre.y)});
  UpdateViewStatus();
}

void CViewerWindow::ShowMarkerMenu(POINT pixel) {
  if (!m_ready || !IsWindowVisible(m_host)) return;
  const Cell cell{m_map.Call(kCtrlToMapX, {static_cast<short>(pixel.x)}),
                  m_map.Call(kCtrlToMapY, {static_cast<short>(pixel.y)})};
  HMENU menu = CreatePopupMenu();
  HMENU colours = CreatePopupMenu();
  for (std::size_t i = 0; i < std::size(kMarkerShapes); ++i) {
    AppendMenuW(menu, MF_STRING, ID_MARKER_CROSS + i, kMarkerShapes[i]);
  }
  CheckMenuRadioItem(menu, ID_MARKER_CROSS, ID_MARKER_TRIANGLE, ID_MARKER_CROSS + m_shape - 1, MF_BYCOMMAND);
  for (std::size_t i = 0; i < std::size(kMarkerColours); ++i) {
    AppendMenuW(colours, MF_STRING, ID_COLOUR_RED + i, kMarkerColours[i].name);
  }
  CheckMenuRadioItem(colours, ID_COLOUR_RED, ID_COLOUR_BLACK, ID_COLOUR_RED + m_colour, MF_BYCOMMAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), L"C&olour");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, ID_MARKERS_CLEAR, L"Cl&ear markers");
  POINT screen = pixel;
  ClientToScreen(m_map.Window(), &screen);
  const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                                screen.y, 0, m_hwnd, nullptr);
  DestroyMenu(menu);
  if (id >= ID_MARKER_CROSS && id <= ID_MARKER_TRIANGLE) {
    const MapSize map = CurrentMapSize();
    if (cell.x >= 0 && cell.y >= 0 && cell.x < map.width && cell.y < map.height) {
      m_shape = id - ID_MARKER_CROSS + 1;
      m_map.AddDrawObject(static_cast<short>(cell.x), static_cast<short>(cell.y), static_cast<short>(m_shape),
                          kMarkerSize, kMarkerColours[m_colour].colour);
    }
  } else if (id != 0) {
    OnCommand(id);
  }
}

void CViewerWindow::OpenClientFolder() {
  BROWSEINFOW browse{};
  browse.hwndOwner = m_hwnd;
  browse.lpszTitle = L"Choose the folder of the game client (the folder with map0.mul).";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return;
  wchar_t folder[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, folder) != FALSE;
  CoTaskMemFree(chosen);
  if (!ok) return;
  m_clientFolder = WithBackslash(folder);
  m_map.SetClientPath(m_clientFolder);
  RefreshView();
}

void CViewerWindow::SaveView() {
  wchar_t path[MAX_PATH] = L"map.png";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = m_hwnd;
  dialog.lpstrFilter = L"PNG image (*.png)\0*.png\0BMP image (*.bmp)\0*.bmp\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = L"Save view as";
  dialog.lpstrDefExt = L"png";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return;
  std::wstring name = path;
  auto format = FormatOfFileName(Narrow(name));
  if (!format) {
    format = dialog.nFilterIndex == 2 ? ImageFormat::Bmp : ImageFormat::Png;
    name += format == ImageFormat::Bmp ? L".bmp" : L".png";
  }
  Picture picture;
  std::wstring problem;
  if (!IsWindowVisible(m_host) || !m_map.DrawPicture(picture)) {
    problem = L"There is no map to save.";
  } else {
    const std::vector<std::uint8_t> bytes = EncodePicture(picture, *format);
    const DWORD error = bytes.empty() ? ERROR_OUTOFMEMORY : WriteWholeFile(name, bytes.data(), bytes.size());
    if (error != ERROR_SUCCESS) problem = L"The view could not be saved to " + name + L":\r\n" + SystemMessage(error);
  }
  if (!problem.empty()) MessageBoxW(m_hwnd, problem.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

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

bool CViewerWindow::GoToDialog(HWND dialog, WPARAM command) {
  if (LOWORD(command) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  if (LOWORD(command) != IDOK) return false;
  const MapSize map = CurrentMapSize();
  BOOL xOk = FALSE, yOk = FALSE;
  const UINT x = GetDlgItemInt(dialog, IDC_GOTO_X, &xOk, FALSE);
  const UINT y = GetDlgItemInt(dialog, IDC_GOTO_Y, &yOk, FALSE);
  const bool xInside = xOk && x < static_cast<UINT>(map.width);
  const bool yInside = yOk && y < static_cast<UINT>(map.height);
  if (!xInside || !yInside) {
    const std::wstring message = L"The cell must lie on the map: X 0 to " + std::to_wstring(map.width - 1) +
                                 L", Y 0 to " + std::to_wstring(map.height - 1) + L".";
    MessageBoxW(dialog, message.c_str(), L"Go to", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, xInside ? IDC_GOTO_Y : IDC_GOTO_X));
    return true;
  }
  m_map.Call(kSetCenter, {static_cast<short>(x), static_cast<short>(y)});
  EndDialog(dialog, IDOK);
  UpdateViewStatus();
  return true;
}

std::wstring CViewerWindow::ClientProblem() {
  if (!m_ready) return m_startError;
  if (m_clientFolder.empty() && !RegistryNamesAClient()) return NoClientMessage();
  const int mapNumber = m_map.GetShort(kMapFile);
  if (mapNumber < 0 || mapNumber >= static_cast<int>(std::size(kMapFiles))) {
    return L"The saved map number " + std::to_wstring(mapNumber) + L" is not a map: choose map 0 to 3.";
  }
  std::wstring missing, folder;
  for (short slot : kMapFiles[mapNumber].slots) {
    const std::wstring path = m_map.GetCustomMulPath(slot);
    if (IsFile(path)) continue;
    if (folder.empty()) folder = FolderOf(path);
    missing += (missing.empty() ? L"" : L", ") + NameOf(path);
  }
  if (missing.empty()) return {};
  return L"Map " + std::to_wstring(mapNumber) + L" cannot be shown: the client folder\r\n" + folder +
         L"\r\nhas no " + missing + L".\r\n\r\nChoose the client's folder with File > Open client folder (Ctrl+O), "
         L"or another map.";
}

void CViewerWindow::RefreshView() {
  const std::wstring problem = ClientProblem();
  SetWindowTextW(m_message, problem.c_str());
  ShowWindow(m_host, problem.empty() ? SW_SHOW : SW_HIDE);
  ShowWindow(m_message, problem.empty() ? SW_HIDE : SW_SHOW);
  SetStatus(kCellPart, "");
  SetStatus(kHeightPart, "");
  UpdateViewStatus();
}

void CViewerWindow::UpdateViewStatus() {
  if (!m_ready) return;
  const int mapNumber = m_map.GetShort(kMapFile);
  SetStatus(kMapPart, MapText(mapNumber));
  SetStatus(kZoomPart, ZoomText(m_map.GetShort(kZoomLevel)));
  SetStatus(kCentrePart, CentreText(Cell{m_map.GetShort(kXCenter), m_map.GetShort(kYCenter)}));
  HMENU menu = GetMenu(m_hwnd);
  if (mapNumber >= 0 && mapNumber <= 3) {
    CheckMenuRadioItem(menu, ID_MAP_0, ID_MAP_3, ID_MAP_0 + mapNumber, MF_BYCOMMAND);
  }
  CheckMenuItem(menu, ID_VIEW_STATICS, MF_BYCOMMAND | (m_map.GetBool(kDrawStatics) ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuRadioItem(menu, ID_COLOUR_RED, ID_COLOUR_BLACK, ID_COLOUR_RED + m_colour, MF_BYCOMMAND);
}

void CViewerWindow::UpdatePointerStatus(long x, long y) {
  const Cell cell{m_map.Call(kCtrlToMapX, {static_cast<short>(x)}), m_map.Call(kCtrlToMapY, {static_cast<short>(y)})};
  const MapSize map = CurrentMapSize();
  SetStatus(kCellPart, CellText(cell, map));
  const bool onMap = cell.x >= 0 && cell.y >= 0 && cell.x < map.width && cell.y < map.height;
  SetStatus(kHeightPart, onMap ? HeightText(static_cast<short>(m_map.Call(
                                     kGetMapHeight, {static_cast<short>(cell.x), static_cast<short>(cell.y)})))
                               : "");
}

void CViewerWindow::SetStatus(int part, const std::string& text) {
  const std::wstring wide = Widen(text);
  SendMessageW(m_status, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace orvane::viewer
