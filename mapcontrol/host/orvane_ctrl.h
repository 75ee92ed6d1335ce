#pragma once
// COrvaneCtrl: the map control a host embeds. It owns every piece of the
// view's state and is the only thing a host talks to, through the dispatch
// table of _DOrvane, the events of _DOrvaneEvents and its mouse messages.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/fallible_buffer.h"
#include "mapcontrol/data/client_files.h"
#include "mapcontrol/framework/ole_control.h"
#include "mapcontrol/view/overlays.h"
#include "mapcontrol/view/view_state.h"
#include "mapcontrol/view/worker_pool.h"

namespace orvane {

class COrvaneCtrl : public COleControl {
 public:
  // A control on the machine's own registry and files (DefaultEnvironment).
  COrvaneCtrl();
  // A control that reaches the registry and the files through `environment`,
  // which must outlive it.
  explicit COrvaneCtrl(platform::Environment& environment);
  ~COrvaneCtrl() override;

  // COleControl
  DispatchTable GetDispatchTable() const override;
  EventTable GetEventTable() const override;
  MessageTable GetMessageTable() const override;
  bool OnDraw(platform::DeviceContext* dc, const Rect& bounds, const Rect& invalid) override;
  void DoPropExchange(CPropExchange& px) override;
  void OnResetState() override;
  std::uint32_t GetControlFlags() const override;
  std::span<const Guid> GetPropPageIDs() const override;

  // Automation properties.
  std::int16_t GetZoomLevel() const { return m_view.ZoomLevel(); }
  void SetZoomLevel(std::int16_t value);
  std::int16_t GetXCenter() const { return m_view.XCenter(); }
  void SetXCenter(std::int16_t value);
  std::int16_t GetYCenter() const { return m_view.YCenter(); }
  void SetYCenter(std::int16_t value);
  bool GetDrawStatics() const { return m_view.DrawStatics(); }
  void SetDrawStatics(bool value);
  std::int16_t GetMapFile() const { return m_view.MapFile(); }
  void SetMapFile(std::int16_t value);

  // Automation methods: the view.
  void ZoomIn();
  void ZoomOut();
  void SetCenter(std::int16_t x, std::int16_t y);
  void Scroll(std::int16_t direction, std::int16_t distance);
  void GetCenter(std::int16_t& x, std::int16_t& y) const;
  std::int32_t GetCenterBlock() const { return m_view.GetCenterBlock(); }

  // Automation methods: conversion between control pixels and map cells.
  std::int16_t CtrlToMapX(std::int16_t x) const;
  std::int16_t CtrlToMapY(std::int16_t y) const;
  std::int16_t MapToCtrlX(std::int16_t x) const;
  std::int16_t MapToCtrlY(std::int16_t y) const;
  void CtrlToMap(std::int16_t& x, std::int16_t& y) const;
  void MapToCtrl(std::int16_t& x, std::int16_t& y) const;

  // Automation methods: overlays. At most kMaxDrawObjects markers and
  // kMaxDrawRects rectangles: an add past that returns -1 and tells why on
  // the environment's debug channel. An add for which memory ran out
  // returns kOverlayOutOfMemory (automation answers E_OUTOFMEMORY) and
  // leaves the control as it was.
  std::int32_t AddDrawObject(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t size,
                             std::int32_t color);
  bool RemoveDrawObject(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t size,
                        std::int32_t color);
  bool RemoveDrawObjectAt(std::int32_t index);
  void RemoveDrawObjects();
  std::int32_t AddDrawRect(std::int16_t xleft, std::int16_t ytop, std::int16_t width,
                           std::int16_t height, std::int16_t mode, std::int32_t color);
  bool RemoveDrawRect(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                      std::int16_t mode, std::int32_t color);
  bool RemoveDrawRectAt(std::int32_t index);
  void RemoveDrawRects();

  // Automation methods: client files. While the container declares its
  // callers untrusted, neither the client directory nor any path can be
  // changed: SetClientPath returns false and SetCustomMulPath FALSE, with
  // nothing changed.
  bool SetClientPath(std::u16string_view pszClientPath);
  bool SetCustomMulPath(std::int16_t sFileIndex, std::u16string_view pszFilePath);
  // The path as the control keeps it, valid until the next change of a path.
  std::u16string_view GetCustomMulPath(std::int16_t sFileIndex) const;
  std::int16_t GetMapHeight(std::int16_t x, std::int16_t y) const;

  // The most pixels a frame has: a paint whose bounds hold more (a printer's
  // page at a high resolution, a hostile host's 30000 x 30000) composes
  // the top-left part of its image that fits in this many, at the place it
  // has in the whole image, and draws that; the rest of the bounds stays
  // unpainted. 8192 x 8192 pixels, a frame of 192 MiB.
  static constexpr std::int64_t kMaxFramePixels = std::int64_t{8192} * 8192;

  // WM_MOUSEMOVE: fires MouseMove only for a new position.
  void OnMouseMoveMessage(std::uint32_t keyFlags, Point point);

  // Read access for tests and tools.
  const ViewState& view() const { return m_view; }
  bool frameValid() const { return m_frameValid; }
  std::span<const std::uint8_t> frame() const { return m_frame.span(); }
  const DrawObjectList& drawObjects() const { return m_drawObjects; }
  const DrawRectList& drawRects() const { return m_drawRects; }
  const ClientFiles& clientFiles() const { return m_clientFiles; }
  // The last open of a client file that failed, with its path and the
  // system's error; success when none has.
  const base::Status& LastFailure() const { return m_clientFiles.lastFailure(); }
  const std::u16string& clientDirectory() const { return m_clientFiles.directory(); }
  const RadarColourTable& radarColours() const { return m_clientFiles.radarColours(); }
  const DifferenceLists& differenceLists() const { return m_clientFiles.differenceLists(); }
  // The composition's worker pool; null until the first composition.
  const WorkerPool* workers() const { return m_workers.get(); }

 protected:
  // Untrusted callers read no file by a path that is not a full one.
  void OnCallerTrustChanged() override;

 private:
  // Marks the image stale: modified flag set, frame invalid, repaint asked.
  void Invalidate();
  void InvalidateIf(bool changed) {
    if (changed) Invalidate();
  }
  ViewGeometry ControlGeometry() const;
  bool DrawMap(platform::DeviceContext* dc, const Rect& bounds);
  enum class Composed { kDone, kNoFiles, kOutOfMemory };
  Composed ComposeFrame(const ViewGeometry& geometry, const Rect& bounds);
  void BlitFrame(platform::DeviceContext* dc, const Rect& bounds, const ViewGeometry& geometry);

  // The members in the order the control has always declared them; the
  // view fields (statics switch, centre, zoom level, map size, map number)
  // are kept together in the view state. Overlay records, owned by their lists.
  DrawObjectList m_drawObjects;
  DrawRectList m_drawRects;
  // The composed image: the bounds of the last paint, whether the frame
  // shows the current state, and the frame itself.
  Rect m_lastBounds;
  bool m_frameValid = false;
  // Its memory comes from malloc, so that a paint with the heap exhausted
  // fails with an answer instead of an exception.
  base::FallibleBuffer<std::uint8_t> m_frame;
  // The view: DrawStatics, centre, zoom level, map size and map number.
  ViewState m_view;
  // The services the control reaches the machine through.
  platform::Environment& m_environment;
  // The client's files: directory, file table, difference lists and radar
  // colours.
  ClientFiles m_clientFiles;
  // Where the last MouseMove was reported; nothing before the first.
  std::optional<Point> m_lastMousePosition;
  // Threads that share a big composition with the control's own thread,
  // made at the first composition (their threads start only when a frame
  // pays for them) and ended with the control. They touch nothing but the
  // frame and the mapped files of the composition under way.
  std::unique_ptr<WorkerPool> m_workers;
};

}  // namespace orvane
