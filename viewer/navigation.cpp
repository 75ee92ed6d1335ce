#include "viewer/navigation.h"

#include <algorithm>

namespace orvane::viewer {
namespace {

constexpr MapSize kMapSizes[] = {{7168, 4096}, {7168, 4096}, {2304, 1600}, {2560, 2048}};
constexpr int kNotch = 120;
constexpr int kBlockCells = 8;

}  // namespace

std::optional<MapSize> MapSizeOf(int mapNumber) {
  if (mapNumber < 0 || mapNumber >= static_cast<int>(std::size(kMapSizes))) return std::nullopt;
  return kMapSizes[mapNumber];
}

Cell DragCentre(Cell start, Cell travelled, MapSize map) {
  // Widened so that no pair of 16-bit values can overflow.
  const long long x = static_cast<long long>(start.x) - travelled.x;
  const long long y = static_cast<long long>(start.y) - travelled.y;
  return Cell{static_cast<int>(std::clamp<long long>(x, 0, std::max(map.width - 1, 0))),
              static_cast<int>(std::clamp<long long>(y, 0, std::max(map.height - 1, 0)))};
}

int ScrollDistance(int viewCells) { return std::max(viewCells / 4, kBlockCells); }

int WheelNotches::Add(int delta) {
  if ((delta > 0 && m_rest < 0) || (delta < 0 && m_rest > 0)) m_rest = 0;
  m_rest += delta;
  const int notches = m_rest / kNotch;
  m_rest -= notches * kNotch;
  return notches;
}

std::string MapText(int mapNumber) { return "Map " + std::to_string(mapNumber); }

std::string ZoomText(int zoomLevel) { return "Zoom " + std::to_string(zoomLevel); }

std::string CentreText(Cell centre) {
  return "Centre " + std::to_string(centre.x) + ", " + std::to_string(centre.y);
}

std::string CellText(Cell cell, MapSize map) {
  if (cell.x < 0 || cell.y < 0 || cell.x >= map.width || cell.y >= map.height) return "Off the map";
  return "Cell " + std::to_string(cell.x) + ", " + std::to_string(cell.y);
}

std::string HeightText(int height) { return "Height " + std::to_string(height); }

}  // namespace orvane::viewer
