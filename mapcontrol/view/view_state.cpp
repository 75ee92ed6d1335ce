/*
 * Looks up map sizes, works out which blocks and pixels a view covers, and keeps a view's settings
 * within their limits. The setters, zoom steps and scroll change the stored values and return
 * whether the caller must redraw; loading saved properties returns nothing. The stored map size
 * bounds the centre, so a map switch updates the size first and only then checks the centre. The
 * geometry is computed from its arguments alone and leaves the state untouched.
 */
#include "mapcontrol/view/view_state.h"

#include <algorithm>

namespace orvane {
namespace {

// A step of one cell, which Scroll multiplies by the distance. A diagonal therefore moves the full
// distance on both axes: direction 1 with distance 10 takes (3584, 2048) to (3594, 2038).
struct ScrollOffset {
  std::int32_t dx;
  std::int32_t dy;
};

// y grows downward on the screen.
constexpr ScrollOffset kScrollOffsets[8] = {
    {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

}  // namespace

std::optional<MapSize> MapSizeOf(int mapNumber) {
  const MapFileSet* set = FindMapFileSet(mapNumber);
  if (set == nullptr) return std::nullopt;
  return MapSize{set->width, set->height};
}

ViewGeometry ComputeViewGeometry(std::int16_t zoomLevel, std::int16_t xCenter,
                                 std::int16_t yCenter, std::int32_t width, std::int32_t height) {
  ViewGeometry g{};
  const std::int32_t z = zoomLevel;
  g.zoomLevel = z;
  g.pixelSize = z > 0 ? (1 << z) : 1;
  g.blockStep = 1;
  if (z >= 0) {
    g.samplesPerBlock = 8;
  } else {
    // Gives 4, 2 and 1 samples at levels -1, -2 and -3. At -4, 8 / 16 truncates to 0, which would
    // make the divisions below divide by zero.
    g.samplesPerBlock = 8 / (1 << -z);
    if (g.samplesPerBlock == 0) {  // only at -4: one sample in every second block
      g.samplesPerBlock = 1;
      g.blockStep = 2;
    }
  }
  // Multiplying before dividing keeps the result exact: 1 * 1 * 8 / 2 = 4 at level -2, and 1 * 2 *
  // 8 / 1 = 16 at -4.
  g.scaleFactor = g.pixelSize * g.blockStep * 8 / g.samplesPerBlock;
  g.frameWidth = width - width % 8;
  g.frameHeight = height - height % 8;
  const std::int32_t pixelsPerBlock = g.pixelSize * g.samplesPerBlock;
  // In 64 bits: a frame of any 32-bit width at zoom level -4 spans twice its
  // width in block columns before the division.
  g.blocksAcross = static_cast<std::int32_t>(std::int64_t{g.frameWidth} * g.blockStep / pixelsPerBlock);
  g.blocksDown = static_cast<std::int32_t>(std::int64_t{g.frameHeight} * g.blockStep / pixelsPerBlock);
  // The origin turns negative where the frame starts left of or above the map.
  g.originBlockX = xCenter / 8 - g.blocksAcross / 2;
  g.originBlockY = yCenter / 8 - g.blocksDown / 2;
  return g;
}

ViewState::ViewState() = default;

bool ViewState::SetZoomLevel(std::int16_t zoomLevel) {
  m_zoomLevel = std::clamp(zoomLevel, kMinZoomLevel, kMaxZoomLevel);
  return true;
}

bool ViewState::SetXCenter(std::int16_t x) {
  if (x == m_xCenter || x < 0 || x >= m_mapWidth) return false;
  m_xCenter = x;
  return true;
}

bool ViewState::SetYCenter(std::int16_t y) {
  if (y == m_yCenter || y < 0 || y >= m_mapHeight) return false;
  m_yCenter = y;
  return true;
}

bool ViewState::SetDrawStatics(bool drawStatics) {
  if (drawStatics == m_drawStatics) return false;
  m_drawStatics = drawStatics;
  return true;
}

bool ViewState::SetMapFile(std::int16_t mapNumber) {
  const std::optional<MapSize> size = MapSizeOf(mapNumber);
  if (!size) return false;
  m_mapWidth = size->width;
  m_mapHeight = size->height;
  // Only the upper bound needs a check, since every path that stores a centre keeps it at 0 or
  // more.
  if (m_xCenter >= m_mapWidth) m_xCenter = static_cast<std::int16_t>(m_mapWidth / 2);
  if (m_yCenter >= m_mapHeight) m_yCenter = static_cast<std::int16_t>(m_mapHeight / 2);
  m_mapFile = mapNumber;
  return true;
}

bool ViewState::ZoomIn() {
  if (m_zoomLevel >= kMaxZoomLevel) return false;
  ++m_zoomLevel;
  return true;
}

bool ViewState::ZoomOut() {
  if (m_zoomLevel <= kMinZoomLevel) return false;
  --m_zoomLevel;
  return true;
}

bool ViewState::SetCenter(std::int16_t x, std::int16_t y) {
  if (x == m_xCenter && y == m_yCenter) return false;
  if (x < 0 || x >= m_mapWidth || y < 0 || y >= m_mapHeight) return false;
  m_xCenter = x;
  m_yCenter = y;
  return true;
}

bool ViewState::Scroll(std::int16_t direction, std::int16_t distance) {
  if (direction < 0 || direction > 7) return false;
  const std::int32_t dx = kScrollOffsets[direction].dx * distance;
  const std::int32_t dy = kScrollOffsets[direction].dy * distance;
  // Every direction has a nonzero step, so this catches just a distance of 0. A move that the
  // clamp cancels still returns true.
  if (dx == 0 && dy == 0) return false;
  // 32-bit sums, so that a large distance cannot wrap the 16-bit centre.
  const std::int32_t x = std::clamp<std::int32_t>(m_xCenter + dx, 0, m_mapWidth - 1);
  const std::int32_t y = std::clamp<std::int32_t>(m_yCenter + dy, 0, m_mapHeight - 1);
  m_xCenter = static_cast<std::int16_t>(x);
  m_yCenter = static_cast<std::int16_t>(y);
  return true;
}

std::int32_t ViewState::GetCenterBlock() const {
  return (m_xCenter / 8) * 512 + m_yCenter / 8;
}

void ViewState::LoadProperties(bool drawStatics, std::int16_t xCenter, std::int16_t yCenter,
                               std::int16_t zoomLevel, std::int16_t mapFile) {
  m_drawStatics = drawStatics;
  m_xCenter = xCenter;
  m_yCenter = yCenter;
  m_zoomLevel = std::clamp(zoomLevel, kMinZoomLevel, kMaxZoomLevel);
  m_mapFile = mapFile;
  // An unknown map number keeps the previous size, and the centre is then checked against that.
  if (const std::optional<MapSize> size = MapSizeOf(mapFile)) {
    m_mapWidth = size->width;
    m_mapHeight = size->height;
  }
  if (m_xCenter < 0 || m_xCenter >= m_mapWidth) m_xCenter = static_cast<std::int16_t>(m_mapWidth / 2);
  if (m_yCenter < 0 || m_yCenter >= m_mapHeight) m_yCenter = static_cast<std::int16_t>(m_mapHeight / 2);
}

}  // namespace orvane
