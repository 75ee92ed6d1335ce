#pragma once
// The viewer's arithmetic of moving about the map: what a drag, an arrow
// key or the wheel does to the view, and the texts of the status bar. Plain
// values in, plain values out; the window code reads them from the control
// and hands the results back to it.

#include <optional>
#include <string>

namespace orvane::viewer {

struct Cell {
  int x = 0;
  int y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct MapSize {
  int width = 0;
  int height = 0;
};

// The size in cells of map 0 to 3; nothing for another number.
std::optional<MapSize> MapSizeOf(int mapNumber);

inline constexpr int kMinZoomLevel = -4;
inline constexpr int kMaxZoomLevel = 8;

// The centre during a drag that started with the view centred on `start`.
// `travelled` is the cell under the pointer now minus the cell under the
// pointer when the button went down, both converted in the same view, so
// the cell first grabbed follows the pointer. The result lies inside the
// map: a drag past the edge stops there.
Cell DragCentre(Cell start, Cell travelled, MapSize map);

// Cells that one arrow key press scrolls when the view is `viewCells`
// wide: a quarter of the view, and at least one block, since the view moves
// by whole blocks.
int ScrollDistance(int viewCells);

// Collects wheel rotation: whole notches (120 units each, positive away
// from the user) come out, the rest waits for the next turn in the same
// direction.
class WheelNotches {
 public:
  int Add(int delta);

 private:
  int m_rest = 0;
};

// What one map shows: its centre and zoom level.
struct MapView {
  Cell centre;
  int zoom = 0;
  friend bool operator==(const MapView&, const MapView&) = default;
};

// The control's geometry along one axis (a pixel column or row of a
// control `length` pixels long, at zoom level `zoom`, centred on cell
// `centre`): the cell the pixel shows.
int CellAtPixel(int centre, int zoom, int length, int pixel);

// The centre along one axis that puts `cell` under `pixel` at zoom level
// `zoom`, as near as whole blocks allow (the view moves by blocks), kept
// inside a map `mapLength` cells long. `centre` is the centre before; its
// place within its block is kept.
int CentreKeeping(int cell, int pixel, int centre, int zoom, int length, int mapLength);

// The view that shows all of `map` in a control of `width` x `height`
// pixels: the largest zoom level at which every block fits (the smallest
// level when none fits), centred on the map's middle.
MapView WholeMapView(MapSize map, int width, int height);

// The smallest multiple of 8 not below `pixels`: the control is given that
// size so that its frame, made of whole blocks, leaves no strip unpainted.
int WholeBlocksOf(int pixels);

// "x,y,zoom", as a map's view is kept in the settings, and back; nothing
// for text that is not three integers with a cell on `map` and a zoom level.
std::string FormatMapView(const MapView& view);
std::optional<MapView> ParseMapView(const std::string& text, MapSize map);

// The texts of the status bar's parts.
std::string MapText(int mapNumber);            // "Map 2"
std::string ZoomText(int zoomLevel);           // "Zoom 1"
std::string CentreText(Cell centre);           // "Centre 1000, 800"
std::string CellText(Cell cell, MapSize map);  // "Cell 1000, 800", or "Off the map"
std::string HeightText(int height);            // "Height 12"

}  // namespace orvane::viewer
