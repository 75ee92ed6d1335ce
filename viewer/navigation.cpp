/*
 * Computes which cells a view shows and how its centre moves, and formats the related texts. The
 * geometry works on one axis at a time: BlocksSpanned gives the blocks in the frame, half of them
 * lie before the centre's block, and CellOffset counts on from that origin. CellAtPixel applies
 * this rule and CentreKeeping inverts it, so a change to one needs the same change in the other.
 * Apart from the rest kept by WheelNotches, no state survives a call.
 */
#include "viewer/navigation.h"

#include <algorithm>
#include <cstdio>

namespace orvane::viewer {
namespace {

// The index is the map number. All sizes are multiples of kBlockCells, so dividing them into
// blocks leaves no remainder.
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
  // The inner maximum keeps the upper bound from falling below 0 for an empty map, as std::clamp
  // requires.
  return Cell{static_cast<int>(std::clamp<long long>(x, 0, std::max(map.width - 1, 0))),
              static_cast<int>(std::clamp<long long>(y, 0, std::max(map.height - 1, 0)))};
}

namespace {

// Pixels per cell at level 0 and above, cells per pixel below it: levels 2 and -2 both give 4.
int Scale(int zoom) { return 1 << (zoom < 0 ? -zoom : zoom); }

// Blocks the frame spans along an axis of `length` pixels.
int BlocksSpanned(int zoom, int length) {
  // Only whole blocks of 8 pixels count: 645 becomes 640, which spans 20 blocks at level 2 and 320
  // at level -2.
  const int frame = std::max(length, 0) - std::max(length, 0) % kBlockCells;
  return zoom >= 0 ? frame / (kBlockCells * Scale(zoom)) : frame * Scale(zoom) / kBlockCells;
}

// The offset in cells of `pixel` from the origin cell.
int CellOffset(int zoom, int pixel) { return zoom >= 0 ? pixel / Scale(zoom) : pixel * Scale(zoom); }

// Rounds down for negative `a` too, where plain division rounds towards zero: -3 by 8 gives -1,
// not 0. `b` must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int CellAtPixel(int centre, int zoom, int length, int pixel) {
  // For centre 3584, level 2 and 645 pixels: block 448 less half of 20 is 438, so pixel 0 shows
  // cell 3504. Near the map's edge the result can be negative.
  const int originBlock = centre / kBlockCells - BlocksSpanned(zoom, length) / 2;
  return kBlockCells * originBlock + CellOffset(zoom, pixel);
}

int CentreKeeping(int cell, int pixel, int centre, int zoom, int length, int mapLength) {
  // The origin block nearest to the one that puts `cell` at `pixel`.
  const int originBlock = FloorDiv(cell - CellOffset(zoom, pixel) + kBlockCells / 2, kBlockCells);
  const int centreBlock = originBlock + BlocksSpanned(zoom, length) / 2;
  const long long wanted = static_cast<long long>(centreBlock) * kBlockCells + centre % kBlockCells;
  return static_cast<int>(std::clamp<long long>(wanted, 0, std::max(mapLength - 1, 0)));
}

MapView WholeMapView(MapSize map, int width, int height) {
  MapView view{{map.width / 2, map.height / 2}, kMinZoomLevel};
  // Runs from the largest level down, so the first fit is the answer. Map 2 needs 288 x 200
  // blocks: 640 x 480 pixels span 160 x 120 at level -1, but 320 x 240 at -2.
  for (int zoom = kMaxZoomLevel; zoom >= kMinZoomLevel; --zoom) {
    if (BlocksSpanned(zoom, width) >= map.width / kBlockCells &&
        BlocksSpanned(zoom, height) >= map.height / kBlockCells) {
      view.zoom = zoom;
      break;
    }
  }
  return view;
}

int WholeBlocksOf(int pixels) {
  if (pixels <= 0) return 0;
  return (pixels + kBlockCells - 1) / kBlockCells * kBlockCells;
}

std::string FormatMapView(const MapView& view) {
  return std::to_string(view.centre.x) + "," + std::to_string(view.centre.y) + "," + std::to_string(view.zoom);
}

std::optional<MapView> ParseMapView(const std::string& text, MapSize map) {
  int x = 0, y = 0, zoom = 0;
  char end = 0;
  // The extra %c catches text after the third number: "1,2,3x" fills four fields and is refused.
  if (std::sscanf(text.c_str(), "%d,%d,%d%c", &x, &y, &zoom, &end) != 3) return std::nullopt;
  if (x < 0 || y < 0 || x >= map.width || y >= map.height || zoom < kMinZoomLevel || zoom > kMaxZoomLevel) {
    return std::nullopt;
  }
  return MapView{{x, y}, zoom};
}

int ScrollDistance(int viewCells) { return std::max(viewCells / 4, kBlockCells); }

int WheelNotches::Add(int delta) {
  // Turning back drops the unfinished part of the other direction: after 90, a turn of -90 starts
  // from 0 and needs only -30 more for a notch.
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
