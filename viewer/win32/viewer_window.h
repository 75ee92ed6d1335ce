#pragma once
// The viewer's main window: the map control in place, a menu with
// accelerators, a status bar, and a message in place of the map when the
// map cannot be shown.

#include <windows.h>

#include <string>

#include "viewer/navigation.h"
#include "viewer/settings_file.h"
#include "viewer/win32/event_sink.h"
#include "viewer/win32/map_control.h"

namespace orvane::viewer {

struct ViewerOptions {
  std::wstring settingsPath;  // where the settings are read and written
  std::wstring clientFolder;  // from the command line; replaces the saved one
};

class CViewerWindow final : public MouseListener {
 public:
  static constexpr const wchar_t* kTitle = L"Orvane Viewer";

  CViewerWindow() = default;
  CViewerWindow(const CViewerWindow&) = delete;
  CViewerWindow& operator=(const CViewerWindow&) = delete;

  bool Create(HINSTANCE instance, const ViewerOptions& options, int show);
  // The window's share of the message loop: the wheel and the accelerators,
  // whichever of its windows has the focus. True when the message was used.
  bool PreTranslate(MSG& msg);

  // MouseListener: the control's events.
  void OnMouseDown(const MouseEvent& event) override;
  void OnMouseMove(const MouseEvent& event) override;
  void OnMouseUp(const MouseEvent& event) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK GoToProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void OnCreate();
  void OnClose();
  void Layout();
  void OnCommand(int id);

  void SelectMap(int mapNumber);
  void ScrollView(int direction);
  void DragTo(long x, long y);
  void ShowMarkerMenu(POINT pixel);
  void OpenClientFolder();
  void SaveView();
  bool GoToDialog(HWND dialog, WPARAM command);

  // Shows the map, or in its place the reason it cannot be shown.
  void RefreshView();
  std::wstring ClientProblem();
  void UpdateViewStatus();
  void UpdatePointerStatus(long x, long y);
  void SetStatus(int part, const std::string& text);
  MapSize CurrentMapSize();
  // The settings file as it would be written now.
  std::string SettingsText();
  void SaveSettings();

  struct Drag {
    bool active = false;
    long x = 0, y = 0;  // where the button went down
    Cell centre;        // the centre then
  };

  HINSTANCE m_instance = nullptr;
  HWND m_hwnd = nullptr;
  HWND m_status = nullptr;
  HWND m_host = nullptr;
  HWND m_message = nullptr;
  HFONT m_messageFont = nullptr;
  HACCEL m_accelerators = nullptr;
  ViewerOptions m_options;
  SettingsFile m_settings;
  CMapControl m_map;
  bool m_ready = false;           // the control is in place
  std::wstring m_startError;      // why it is not
  std::wstring m_clientFolder;    // chosen or saved; empty: the registry's
  std::string m_startSettings;    // SettingsText() at the start
  Drag m_drag;
  WheelNotches m_wheel;
  int m_shape = 2;                // the last marker shape placed
  int m_colour = 0;               // index into the marker colours
};

}  // namespace orvane::viewer
