#pragma once
// The viewer's main window: the map control in place, a menu with
// accelerators, a status bar, and a message in place of the map when the
// map cannot be shown.

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/render_request.h"
#include "viewer/markers.h"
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
  static INT_PTR CALLBACK MarkersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void OnCreate();
  void ReadSettings();
  void OnClose();
  void Layout();
  void OnCommand(int id);
  bool OnViewCommand(int id);
  bool OnMarkerCommand(int id);

  void SelectMap(int mapNumber);
  void ScrollView(int direction);
  // Zooms by `steps` levels keeping the cell under control pixel `pixel`.
  void ZoomAbout(int steps, POINT pixel);
  void ShowWholeMap();
  void DragTo(long x, long y);
  void ShowMarkerMenu(POINT pixel);
  void OpenClientFolder();
  std::optional<std::wstring> PickFolder(const std::wstring& title);
  void SaveView();
  // File > Export picture: the view, the rectangle dragged with Shift or the
  // whole map, at a zoom level chosen, painted in strips by the control's
  // own code with a progress bar and Cancel.
  void ExportPicture();
  static INT_PTR CALLBACK ExportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool ExportDialog(HWND dialog, UINT message, WPARAM wParam);
  // The region of map cells an export of kind `what` (view, selection, whole map) covers.
  render::Region ExportRegion(int what, int map);
  void UpdateExportSize(HWND dialog);
  std::optional<std::wstring> AskPicturePath(const wchar_t* title, const wchar_t* name);
  // Where a dialog that saves a picture starts.
  std::wstring PictureFolder() const;
  bool RunExport(int what, int zoom, const std::wstring& path);
  // The rectangle dragged with Shift, shown as an outline.
  void ShowSelection();
  bool GoToDialog(HWND dialog, WPARAM command);

  // Markers: the current map's are drawn by the control, sized for the zoom.
  void PlaceMarker(Cell cell, int shape);
  void ShowMarkers();
  std::vector<std::size_t> CurrentMapMarkers() const;
  void OpenMarkersWindow();
  void FillMarkersWindow(int select);
  bool MarkersCommand(HWND dialog, int id, int notification);
  std::optional<std::size_t> SelectedMarker(HWND dialog) const;
  void ImportMarkers(HWND owner);
  void ExportMarkers(HWND owner);
  void SaveMarkers(SettingsFile& settings) const;
  void LoadMarkers();

  // The window's place and the map views, kept in the settings.
  void RestorePlacement(int show);
  std::string PlacementText() const;
  void KeepCurrentView();
  void UpdateTitle();

  // Shows the map, or in its place the reason it cannot be shown.
  void RefreshView();
  std::wstring ClientProblem();
  void UpdateViewStatus();
  void UpdatePointerStatus(long x, long y);
  // The cell and height under the pointer wherever it is now.
  void UpdatePointerStatusHere();
  std::wstring CurrentClientFolder();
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
  // A rectangle of cells, both corners included, on one map.
  struct Selection {
    bool dragging = false;
    bool shown = false;
    int map = -1;
    Cell from, to;
  };

  HINSTANCE m_instance = nullptr;
  HWND m_hwnd = nullptr;
  HWND m_status = nullptr;
  HWND m_clip = nullptr;    // the visible part of the map area
  HWND m_host = nullptr;    // the control's window, in whole blocks
  HWND m_markersWindow = nullptr;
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
  Selection m_selection;
  int m_exportWhat = 0;  // 0 the view, 1 the rectangle, 2 the whole map
  int m_exportZoom = 0;
  WheelNotches m_wheel;
  int m_shape = 2;                // the last marker shape placed
  int m_colour = 0;               // index into the marker colours
  std::vector<Marker> m_markers;  // of every map
  std::array<std::optional<MapView>, 4> m_views;  // each map's view when last shown
  std::wstring m_pictureFolder;   // where a picture was last saved
  bool m_foreignSettings = false; // the settings path holds another file
  HHOOK m_centring = nullptr;     // centres the viewer's dialogs on it
};

}  // namespace orvane::viewer
