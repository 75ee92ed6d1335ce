#pragma once
// The viewer's markers: a named, coloured shape on a cell of one map, kept
// in the settings and exchanged with other programs as CSV rows
// "map,x,y,name,shape,colour".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/navigation.h"

namespace orvane::viewer {

// The control's draw object types, 1 to 6, by name.
inline constexpr const char* kMarkerShapeNames[] = {"cross", "square", "diamond", "pixel", "circle", "triangle"};

struct Marker {
  int map = 0;
  Cell cell;
  std::string name;         // "x, y" unless renamed
  int shape = 2;            // 1 cross .. 6 triangle
  std::uint32_t colour = 0x0000FF;  // red in the low byte, as the control takes it
  friend bool operator==(const Marker&, const Marker&) = default;
};

// The default name of a marker on `cell`: "1000, 800".
std::string DefaultMarkerName(Cell cell);

// "#RRGGBB" for a colour with red in the low byte, and back.
std::string ColourText(std::uint32_t colour);
std::optional<std::uint32_t> ParseColour(std::string_view text);

// The size the control draws a marker with at `zoomLevel`: at least 4
// (9 pixels across) and growing with the cells, up to about four cells,
// within the control's limit of 255.
int MarkerSize(int zoomLevel);

// One CSV row of a marker, without its line end; the name quoted when it
// holds a comma, a quote or a blank at either end.
std::string MarkerRow(const Marker& marker);
// A marker from one CSV row; nothing, with `error` saying why, for a row
// that is not one or names a cell off its map.
std::optional<Marker> ParseMarkerRow(std::string_view row, std::string& error);

// The CSV file of `markers`: a header row, then one row each, CR LF ends.
std::string MarkersCsv(const std::vector<Marker>& markers);

struct MarkerImport {
  std::vector<Marker> markers;
  std::vector<std::string> problems;  // "line 4: ...", one per row refused
};
// Reads a CSV file of markers: the header row is optional, blank rows are
// skipped, a refused row is reported and the others are read.
MarkerImport ParseMarkersCsv(std::string_view text);

}  // namespace orvane::viewer
