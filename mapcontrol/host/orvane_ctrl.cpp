#include "mapcontrol/host/orvane_ctrl.h"

#include <algorithm>
#include <new>

#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/device_context.h"
#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/conversion.h"
#include "mapcontrol/view/frame_size.h"
#include "mapcontrol/view/overlay_drawing.h"

namespace orvane {

// The view's defaults (map 0 of 7168 x 4096 cells centred on (3584, 2048),
// zoom level 0, no statics), the invalid frame, the zero bounds and the
// unrecorded mouse position are the members' initial values.
COrvaneCtrl::COrvaneCtrl() : COrvaneCtrl(platform::DefaultEnvironment()) {}

COrvaneCtrl::COrvaneCtrl(platform::Environment& environment)
    : m_environment(environment), m_clientFiles(environment) {
  InitializeIIDs(&kDiidDOrvane, &kDiidDOrvaneEvents);
  m_readyState = kReadyStateLoading;
  m_frameValid = false;
  SetModifiedFlag(true);
}

COrvaneCtrl::~COrvaneCtrl() {
  // Overlay records first, each list in index order.
  m_drawObjects.clear();
  m_drawRects.clear();
  // The client's files, with the radar colours and difference lists, go
  // with their member.
}

void COrvaneCtrl::Invalidate() {
  SetModifiedFlag(true);
  m_frameValid = false;
  InvalidateControl();
}

// Properties and view methods: the view state decides, the control invalidates.

void COrvaneCtrl::SetZoomLevel(std::int16_t value) { InvalidateIf(m_view.SetZoomLevel(value)); }
void COrvaneCtrl::SetXCenter(std::int16_t value) { InvalidateIf(m_view.SetXCenter(value)); }
void COrvaneCtrl::SetYCenter(std::int16_t value) { InvalidateIf(m_view.SetYCenter(value)); }
void COrvaneCtrl::SetDrawStatics(bool value) { InvalidateIf(m_view.SetDrawStatics(value)); }
void COrvaneCtrl::SetMapFile(std::int16_t value) { InvalidateIf(m_view.SetMapFile(value)); }
void COrvaneCtrl::ZoomIn() { InvalidateIf(m_view.ZoomIn()); }
void COrvaneCtrl::ZoomOut() { InvalidateIf(m_view.ZoomOut()); }
void COrvaneCtrl::SetCenter(std::int16_t x, std::int16_t y) { InvalidateIf(m_view.SetCenter(x, y)); }
void COrvaneCtrl::Scroll(std::int16_t direction, std::int16_t distance) {
  InvalidateIf(m_view.Scroll(direction, distance));
}

void COrvaneCtrl::GetCenter(std::int16_t& x, std::int16_t& y) const {
  x = m_view.XCenter();
  y = m_view.YCenter();
}

// Conversions use the control's current size, as its host sees it.

ViewGeometry COrvaneCtrl::ControlGeometry() const {
  const Rect size = GetControlSizeRect();
  return m_view.ComputeViewGeometry(size.Width(), size.Height());
}

std::int16_t COrvaneCtrl::CtrlToMapX(std::int16_t x) const { return orvane::CtrlToMapX(ControlGeometry(), x); }
std::int16_t COrvaneCtrl::CtrlToMapY(std::int16_t y) const { return orvane::CtrlToMapY(ControlGeometry(), y); }
std::int16_t COrvaneCtrl::MapToCtrlX(std::int16_t x) const { return orvane::MapToCtrlX(ControlGeometry(), x); }
std::int16_t COrvaneCtrl::MapToCtrlY(std::int16_t y) const { return orvane::MapToCtrlY(ControlGeometry(), y); }

void COrvaneCtrl::CtrlToMap(std::int16_t& x, std::int16_t& y) const {
  x = CtrlToMapX(x);
  y = CtrlToMapY(y);
}

void COrvaneCtrl::MapToCtrl(std::int16_t& x, std::int16_t& y) const {
  x = MapToCtrlX(x);
  y = MapToCtrlY(y);
}

// Overlays.

std::int32_t COrvaneCtrl::AddDrawObject(std::int16_t x, std::int16_t y, std::int16_t type,
                                        std::int16_t size, std::int32_t color) {
  if (m_drawObjects.size() >= kMaxDrawObjects) {
    m_environment.ReportNote(u"AddDrawObject refused: the control keeps at most 1000000 markers");
    return -1;
  }
  bool changed = false;
  const std::int32_t index = orvane::AddDrawObject(m_drawObjects, x, y, type, size, color, &changed);
  InvalidateIf(changed);
  return index;
}

bool COrvaneCtrl::RemoveDrawObject(std::int16_t x, std::int16_t y, std::int16_t type,
                                   std::int16_t size, std::int32_t color) {
  const bool removed = orvane::RemoveDrawObject(m_drawObjects, x, y, type, size, color);
  InvalidateIf(removed);
  return removed;
}

bool COrvaneCtrl::RemoveDrawObjectAt(std::int32_t index) {
  const bool removed = orvane::RemoveDrawObjectAt(m_drawObjects, index);
  InvalidateIf(removed);
  return removed;
}

void COrvaneCtrl::RemoveDrawObjects() {
  orvane::RemoveDrawObjects(m_drawObjects);
  Invalidate();
}

std::int32_t COrvaneCtrl::AddDrawRect(std::int16_t xleft, std::int16_t ytop, std::int16_t width,
                                      std::int16_t height, std::int16_t mode, std::int32_t color) {
  if (m_drawRects.size() >= kMaxDrawRects) {
    m_environment.ReportNote(u"AddDrawRect refused: the control keeps at most 1000000 rectangles");
    return -1;
  }
  bool changed = false;
  const std::int32_t index =
      orvane::AddDrawRect(m_drawRects, xleft, ytop, width, height, mode, color, &changed);
  InvalidateIf(changed);
  return index;
}

bool COrvaneCtrl::RemoveDrawRect(std::int16_t x, std::int16_t y, std::int16_t width,
                                 std::int16_t height, std::int16_t mode, std::int32_t color) {
  const bool removed = orvane::RemoveDrawRect(m_drawRects, x, y, width, height, mode, color);
  InvalidateIf(removed);
  return removed;
}

bool COrvaneCtrl::RemoveDrawRectAt(std::int32_t index) {
  const bool removed = orvane::RemoveDrawRectAt(m_drawRects, index);
  InvalidateIf(removed);
  return removed;
}

void COrvaneCtrl::RemoveDrawRects() {
  orvane::RemoveDrawRects(m_drawRects);
  Invalidate();
}

// Client files: wired to the data layer.

// A new client directory takes effect at once: default paths, radar colours
// and difference lists are formed anew and the image is rebuilt. A page
// script must not point the control at files of its choosing (it could read
// them back through heights, or reach a network share with the user's
// credentials), so an untrusted caller changes nothing.
bool COrvaneCtrl::SetClientPath(std::u16string_view pszClientPath) {
  if (IsCallerUntrusted()) return false;
  m_clientFiles.SetClientPath(std::u16string(pszClientPath));
  Invalidate();
  return true;
}

// The current folder is never a client: while callers are untrusted, a
// client directory that is empty or relative opens nothing, and what was
// loaded from bare names before is dropped.
void COrvaneCtrl::OnCallerTrustChanged() {
  m_clientFiles.SetCallerUntrusted(IsCallerUntrusted());
  m_frameValid = false;
  InvalidateControl();
}

// A custom path is read at the next composition or height query; it does
// not invalidate by itself.
bool COrvaneCtrl::SetCustomMulPath(std::int16_t sFileIndex, std::u16string_view pszFilePath) {
  if (IsCallerUntrusted()) return false;
  return m_clientFiles.SetCustomMulPath(sFileIndex, std::u16string(pszFilePath));
}

std::u16string_view COrvaneCtrl::GetCustomMulPath(std::int16_t sFileIndex) const {
  return m_clientFiles.GetCustomMulPath(sFileIndex);
}

std::int16_t COrvaneCtrl::GetMapHeight(std::int16_t x, std::int16_t y) const {
  return m_clientFiles.GetMapHeight(m_view.MapFile(), x, y);
}

// Painting.

bool COrvaneCtrl::OnDraw(platform::DeviceContext* dc, const Rect& bounds, const Rect&) {
  // Bounds whose width or height is no 32-bit number cannot be painted.
  const std::int64_t width = std::int64_t{bounds.right} - bounds.left;
  const std::int64_t height = std::int64_t{bounds.bottom} - bounds.top;
  if (width != static_cast<std::int32_t>(width) || height != static_cast<std::int32_t>(height)) return true;
  // A new size needs a new frame, but changes nothing a host saves: the
  // modified flag stays as it is, so that a control loaded and then painted
  // is not taken for a changed one.
  if (bounds.Width() != m_lastBounds.Width() || bounds.Height() != m_lastBounds.Height()) {
    m_frameValid = false;
    m_lastBounds = bounds;
  }
  return DrawMap(dc, bounds);
}

namespace {

// The geometry of the frame of a paint of geometry `g`: `g` when its frame
// has at most `maxPixels` pixels, else the top-left part of its frame with
// at most that many (whole rows of the frame when a row of 8 fits, then
// fewer columns), in multiples of 8. Everything else stays, so the part
// shows what the whole image shows there.
ViewGeometry FrameThatFits(ViewGeometry g, std::int64_t maxPixels) {
  std::int64_t width = std::max(g.frameWidth, 0);
  std::int64_t height = std::max(g.frameHeight, 0);
  if (width * height <= maxPixels) return g;
  width = std::min(width, maxPixels / 8 / 8 * 8);
  height = std::min(height, maxPixels / width / 8 * 8);
  g.frameWidth = static_cast<std::int32_t>(width);
  g.frameHeight = static_cast<std::int32_t>(height);
  return g;
}

}  // namespace

bool COrvaneCtrl::DrawMap(platform::DeviceContext* dc, const Rect& bounds) {
  if (!MapSizeOf(m_view.MapFile())) return true;
  try {
    const ViewGeometry geometry =
        FrameThatFits(m_view.ComputeViewGeometry(bounds.Width(), bounds.Height()), kMaxFramePixels);
    if (!m_frameValid) {
      const Composed composed = ComposeFrame(geometry, bounds);
      if (composed == Composed::kNoFiles) return true;
      if (composed == Composed::kOutOfMemory) {
        m_frameValid = false;
        return false;
      }
    }
    BlitFrame(dc, bounds, geometry);
    return true;
  } catch (...) {
    // A failed paint draws nothing and leaves the frame invalid, so the
    // next paint composes again; the files were released on the way out.
    m_frameValid = false;
    return false;
  }
}

COrvaneCtrl::Composed COrvaneCtrl::ComposeFrame(const ViewGeometry& geometry, const Rect& bounds) {
  // The frame is taken before anything else of the composition: it is by
  // far its largest piece, and when it cannot be had the paint ends here
  // with an answer, before any allocation that could only throw. A frame
  // far smaller than the last one gives that one's memory back.
  const std::optional<std::size_t> needed =
      FrameByteCount(std::max(geometry.frameWidth, 0), std::max(geometry.frameHeight, 0));
  if (!needed) return Composed::kOutOfMemory;
  if (m_frame.capacity() / 2 > *needed) m_frame = base::FallibleBuffer<std::uint8_t>();
  if (!m_frame.TryResize(*needed)) return Composed::kOutOfMemory;
  if (!m_workers) {
    m_workers.reset(new (std::nothrow) WorkerPool(m_environment.UsableProcessorCount()));
    if (!m_workers) return Composed::kOutOfMemory;
  }
  {
    // Paths are taken afresh, so a new client directory or custom path
    // shows at the next composition. Every file is released again before
    // the overlays are drawn.
    std::optional<OpenedMapFileSet> files = m_clientFiles.OpenMapFileSet(m_view.MapFile());
    if (!files) return Composed::kNoFiles;
    ComposeMapImageInto(m_view, geometry, *files, m_clientFiles.radarColours(), m_frame.span(), m_workers.get());
  }
  // The cells this frame shows, in the frame's own geometry and without
  // wrapping, so that markers show on a view of any width.
  const MapRect visible = VisibleMapRect(geometry, bounds.Width(), bounds.Height());
  DrawOverlays(m_frame.span(), geometry, visible, m_drawRects, m_drawObjects);
  return Composed::kDone;
}

void COrvaneCtrl::BlitFrame(platform::DeviceContext* dc, const Rect& bounds,
                            const ViewGeometry& geometry) {
  // A 24-bit top-down bitmap of frameWidth x frameHeight from the bounds'
  // top-left corner; the strips beyond the multiples of 8 stay unpainted.
  if (dc != nullptr) {
    dc->SetDIBitsToDevice(bounds.left, bounds.top, std::max(geometry.frameWidth, 0),
                          std::max(geometry.frameHeight, 0), m_frame.data());
  }
  // The frame shows the state now; whether that state is saved is another
  // matter, which only saving, loading and starting anew settle.
  m_frameValid = true;
}

}  // namespace orvane
