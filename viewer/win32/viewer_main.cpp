// orvane-viewer.exe: shows a game client's maps through ORVANE.OCX.
//
//   orvane-viewer.exe [/settings FILE] [CLIENT_FOLDER]
//
// The settings (client folder, map, centre, zoom, statics) are read at
// start and written at exit, by default in the user's application data
// folder; a client folder on the command line replaces the saved one.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "viewer/win32/viewer_window.h"

namespace {

constexpr const wchar_t* kUsage =
    L"Usage: orvane-viewer.exe [/settings FILE] [CLIENT_FOLDER]\r\n\r\n"
    L"CLIENT_FOLDER  the folder of the game client (with map0.mul); the saved one, or else the one in the "
    L"registry, when not given\r\n"
    L"/settings FILE  where the view is remembered between runs";

std::wstring DefaultSettingsPath() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return L"orvane-viewer.ini";
  }
  return std::wstring(folder) + L"\\Orvane\\orvane-viewer.ini";
}

// False with a message for the user when the command line is not understood.
bool ParseCommandLine(orvane::viewer::ViewerOptions& options) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  bool ok = true;
  for (int i = 1; i < count && ok; ++i) {
    const std::wstring argument = arguments[i];
    if ((argument == L"/settings" || argument == L"--settings") && i + 1 < count) {
      options.settingsPath = arguments[++i];
    } else if (!argument.empty() && (argument[0] == L'/' || argument[0] == L'-')) {
      ok = false;
    } else if (options.clientFolder.empty()) {
      options.clientFolder = argument;
    } else {
      ok = false;
    }
  }
  LocalFree(arguments);
  if (options.settingsPath.empty()) options.settingsPath = DefaultSettingsPath();
  return ok;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  orvane::viewer::ViewerOptions options;
  if (!ParseCommandLine(options)) {
    MessageBoxW(nullptr, kUsage, orvane::viewer::CViewerWindow::kTitle, MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  // OLE, not just COM: in-place activation and the property frame need it.
  if (FAILED(OleInitialize(nullptr))) return 1;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  int result = 1;
  {
    orvane::viewer::CViewerWindow window;
    if (window.Create(instance, options, show)) {
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (window.PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      result = static_cast<int>(msg.wParam);
    }
  }
  OleUninitialize();
  return result;
}
