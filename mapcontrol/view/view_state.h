#pragma once
// What the map view shows: map number and size, centre, zoom level, statics
// switch, with the clamps and rejections of every setter, and the zoom scale
// rule that turns them and a size in pixels into a ViewGeometry.
//
// Every setter returns whether the image must be rebuilt; the control then
// invalidates. Nothing here knows the framework.

#include <cstdint>
#include <optional>

#include "mapcontrol/data/map_file_set.h"

namespace orvane {

struct MapSize {
  std::int32_t width;   // cells
  std::int32_t height;  // cells
};

constexpr std::int16_t kMinZoomLevel = -4;
constexpr std::int16_t kMaxZoomLevel = 8;

// The size of map number `mapNumber`, or nothing outside 0..3.
std::optional<MapSize> MapSizeOf(int mapNumber);

// The pixel geometry of one view; computed on demand, never stored.
struct ViewGeometry {
  std::int32_t zoomLevel;        // the zoom level it was computed for
  std::int32_t pixelSize;        // edge in pixels of one sampled cell
  std::int32_t samplesPerBlock;  // cells sampled along each axis of a block
  std::int32_t blockStep;        // 1, or 2 when every second block is drawn
  std::int32_t scaleFactor;      // 2^|zoomLevel|
  std::int32_t frameWidth;       // width rounded down to a multiple of 8
  std::int32_t frameHeight;
  std::int32_t blocksAcross;     // whole blocks the frame spans
  std::int32_t blocksDown;
  std::int32_t originBlockX;     // block whose first pixel is frame pixel (0, 0)
  std::int32_t originBlockY;
};

// The zoom scale rule in integer arithmetic.
ViewGeometry ComputeViewGeometry(std::int16_t zoomLevel, std::int16_t xCenter,
                                 std::int16_t yCenter, std::int32_t width, std::int32_t height);

// Directions of Scroll: 0 is up, then clockwise.
enum ScrollDirection : std::int16_t {
  kScrollUp = 0, kScrollUpRight, kScrollRight, kScrollDownRight,
  kScrollDown, kScrollDownLeft, kScrollLeft, kScrollUpLeft,
};

class ViewState {
 public:
  ViewState();

  std::int16_t MapFile() const { return m_mapFile; }
  std::int32_t MapWidth() const { return m_mapWidth; }
  std::int32_t MapHeight() const { return m_mapHeight; }
  std::int16_t XCenter() const { return m_xCenter; }
  std::int16_t YCenter() const { return m_yCenter; }
  std::int16_t ZoomLevel() const { return m_zoomLevel; }
  bool DrawStatics() const { return m_drawStatics; }

  // Clamped to -4..8; always asks for a rebuild, even when unchanged.
  bool SetZoomLevel(std::int16_t zoomLevel);
  // A new value inside the map is taken; anything else changes nothing.
  bool SetXCenter(std::int16_t x);
  bool SetYCenter(std::int16_t y);
  // Only a change of the stored value asks for a rebuild.
  bool SetDrawStatics(bool drawStatics);
  // 0..3 switches map size, resets a centre coordinate that falls outside
  // the new map to its middle, and always asks for a rebuild; other values
  // are ignored.
  bool SetMapFile(std::int16_t mapNumber);

  bool ZoomIn();
  bool ZoomOut();
  // Both coordinates inside the map, and not the current centre.
  bool SetCenter(std::int16_t x, std::int16_t y);
  // Moves the centre by `distance` cells in `direction`, clamped to the
  // map; a direction outside 0..7 or a distance of 0 changes nothing.
  bool Scroll(std::int16_t direction, std::int16_t distance);

  // (xCenter / 8) * 512 + yCenter / 8. The multiplier is 512 on every map,
  // which hosts rely on, even where the map has fewer blocks down.
  std::int32_t GetCenterBlock() const;

  ViewGeometry ComputeViewGeometry(std::int32_t width, std::int32_t height) const {
    return orvane::ComputeViewGeometry(m_zoomLevel, m_xCenter, m_yCenter, width, height);
  }

  // Values loaded from saved properties (or their defaults), stored directly
  // and then brought within the limits the setters keep: zoom level clamped,
  // a map number 0..3 sets the map size (others stay and draw nothing), a
  // centre outside the map goes to its middle.
  void LoadProperties(bool drawStatics, std::int16_t xCenter, std::int16_t yCenter,
                      std::int16_t zoomLevel, std::int16_t mapFile);

 private:
  bool m_drawStatics = false;
  std::int16_t m_xCenter = 3584;
  std::int16_t m_yCenter = 2048;
  std::int16_t m_zoomLevel = 0;
  std::int32_t m_mapWidth = 7168;
  std::int32_t m_mapHeight = 4096;
  std::int16_t m_mapFile = 0;
};

}  // namespace orvane
