#pragma once
// ORVANE.OCX in the viewer's window: created by its class, loaded from the
// settings through its property bag persistence, placed in a window of
// the viewer by the system's ATL control host (atl.dll), its events
// connected to the viewer. Everything else goes through its dispatch
// interface, by the fixed DISPIDs.

#include <windows.h>

#include <ocidl.h>

#include <string>

#include "tools/render/image_file.h"
#include "viewer/settings_file.h"
#include "viewer/win32/event_sink.h"

namespace orvane::viewer {

// Members of _DOrvane by DISPID.
enum : DISPID {
  kZoomLevel = 1,
  kXCenter = 2,
  kYCenter = 3,
  kDrawStatics = 4,
  kMapFile = 5,
  kZoomIn = 6,
  kZoomOut = 7,
  kSetCenter = 8,
  kScroll = 9,
  kCtrlToMapX = 13,
  kCtrlToMapY = 14,
  kGetMapHeight = 17,
  kAddDrawObject = 18,
  kRemoveDrawObjects = 21,
  kAddDrawRect = 22,
  kRemoveDrawRects = 23,
  kSetClientPath = 26,
  kGetCustomMulPath = 29,
};

class CMapControl {
 public:
  CMapControl() = default;
  CMapControl(const CMapControl&) = delete;
  CMapControl& operator=(const CMapControl&) = delete;
  ~CMapControl() { Close(); }

  // Creates the control and loads its properties from `settings`, or
  // initialises it afresh when they hold none. On failure `error` says why.
  bool Create(SettingsFile& settings, std::wstring& error);
  // Activates the control in place inside `host` (a child window that the
  // control then fills) and connects its mouse events to `listener`.
  bool Attach(HWND host, MouseListener* listener, std::wstring& error);
  // Saves the control's properties into `settings`.
  bool Save(SettingsFile& settings);
  // Disconnects the events, lets the ATL host go and releases the control.
  void Close();

  bool IsAttached() const { return m_container != nullptr; }
  // The control's own window inside the host, once in place.
  HWND Window() const { return m_window; }

  short GetShort(DISPID id);
  void PutShort(DISPID id, short value);
  bool GetBool(DISPID id);
  void PutBool(DISPID id, bool value);
  // Calls a method with 16-bit arguments; its result converted to 32 bits.
  long Call(DISPID id, std::initializer_list<short> arguments);
  long AddDrawObject(short x, short y, short type, short size, long colour);
  long AddDrawRect(short x, short y, short width, short height, short mode, long colour);
  void SetClientPath(const std::wstring& folder);
  std::wstring GetCustomMulPath(short fileIndex);

  // The control drawn as it shows the view in its window, the picture
  // `width` x `height` pixels from its top-left corner (no larger than the
  // window).
  bool DrawPicture(render::Picture& picture, int width, int height);
  // Opens the control's property page (its Properties verb).
  HRESULT ShowProperties(HWND parent);

 private:
  HRESULT Invoke(DISPID id, WORD flags, VARIANT* arguments, UINT count, VARIANT* result);

  IUnknown* m_control = nullptr;
  IDispatch* m_dispatch = nullptr;
  IUnknown* m_container = nullptr;
  IConnectionPoint* m_events = nullptr;
  CEventSink* m_sink = nullptr;
  DWORD m_cookie = 0;
  HWND m_window = nullptr;
  HMODULE m_atl = nullptr;
};

}  // namespace orvane::viewer
