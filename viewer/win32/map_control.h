#pragma once
// ORVANE.OCX in the viewer's window: created by its class, loaded from the
// settings through its property bag persistence, placed in a window of
// the viewer by the system's ATL control host (atl.dll), its events
// connected to the viewer. Everything else goes through its dispatch
// interface, by the fixed DISPIDs.

#include <windows.h>

#include <ocidl.h>

#include <string>

// The control's identities and DISPIDs, made by widl from its type library
// source.
#include "mapcontrol/framework/com/com_ptr.h"
#include "orvane.h"
#include "tools/render/image_file.h"
#include "viewer/settings_file.h"
#include "viewer/win32/event_sink.h"

namespace orvane::viewer {

// Members of _DOrvane by DISPID, as the header made from the type library
// source defines them.
enum : DISPID {
  kZoomLevel = DISPID_ORVANE_ZOOMLEVEL,
  kXCenter = DISPID_ORVANE_XCENTER,
  kYCenter = DISPID_ORVANE_YCENTER,
  kDrawStatics = DISPID_ORVANE_DRAWSTATICS,
  kMapFile = DISPID_ORVANE_MAPFILE,
  kZoomIn = DISPID_ORVANE_ZOOMIN,
  kZoomOut = DISPID_ORVANE_ZOOMOUT,
  kSetCenter = DISPID_ORVANE_SETCENTER,
  kScroll = DISPID_ORVANE_SCROLL,
  kCtrlToMapX = DISPID_ORVANE_CTRLTOMAPX,
  kCtrlToMapY = DISPID_ORVANE_CTRLTOMAPY,
  kGetMapHeight = DISPID_ORVANE_GETMAPHEIGHT,
  kAddDrawObject = DISPID_ORVANE_ADDDRAWOBJECT,
  kRemoveDrawObjects = DISPID_ORVANE_REMOVEDRAWOBJECTS,
  kAddDrawRect = DISPID_ORVANE_ADDDRAWRECT,
  kRemoveDrawRects = DISPID_ORVANE_REMOVEDRAWRECTS,
  kSetClientPath = DISPID_ORVANE_SETCLIENTPATH,
  kGetCustomMulPath = DISPID_ORVANE_GETCUSTOMMULPATH,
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

  com::ComPtr<IUnknown> m_control;
  com::ComPtr<IDispatch> m_dispatch;
  com::ComPtr<IUnknown> m_container;
  com::ComPtr<IConnectionPoint> m_events;
  com::ComPtr<CEventSink> m_sink;
  DWORD m_cookie = 0;
  HWND m_window = nullptr;
  HMODULE m_atl = nullptr;
};

}  // namespace orvane::viewer
