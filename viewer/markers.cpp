/*
 * Converts markers to CSV text and back. MarkersCsv joins the rows of MarkerRow under a header;
 * ParseMarkersCsv cuts text into lines and hands each to ParseMarkerRow, which splits it with
 * SplitRow and checks the fields against the map's size. A refused row becomes a numbered problem
 * and does not stop the import. What MarkerRow quotes, SplitRow must be able to undo, so the two
 * have to change together.
 */
#include "viewer/markers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace orvane::viewer {
namespace {

constexpr std::string_view kCsvHeader = "map,x,y,name,shape,colour";

// A carriage return is stripped at the back only, which is how rows ending in CR LF lose it after
// being cut at the line feed.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole trimmed text has to be a number: "12x" stops before the end and is refused, as are an
// empty field and a number too large for int.
std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// The fields of one CSV row: separated by commas, a field in double quotes
// may hold commas and doubled quotes.
std::optional<std::vector<std::string>> SplitRow(std::string_view row) {
  // There is always a field to append to, so a row with n commas outside quotes gives n + 1
  // fields, some perhaps empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      // This test must come before the one for a closing quote, or the first of two quotes would
      // end the field.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && Trim(fields.back()).empty()) {
      // Blanks between the comma and the opening quote are dropped. A quote after other text does
      // not get here and stays an ordinary character.
      fields.back().clear();
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // A quote still open at the end refuses the row, because rows are cut at line feeds before this
  // and a field cannot continue on the next line.
  if (quoted) return std::nullopt;
  return fields;
}

}  // namespace

std::string DefaultMarkerName(Cell cell) { return std::to_string(cell.x) + ", " + std::to_string(cell.y); }

std::string ColourText(std::uint32_t colour) {
  // Room for "#", six digits and the terminating zero. Masking each part to one byte keeps it to
  // two digits: 0x123456 gives "#563412".
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

std::optional<std::uint32_t> ParseColour(std::string_view text) {
  text = Trim(text);
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
  if (error != std::errc() || end != text.data() + 7) return std::nullopt;
  // Swaps the outer bytes and leaves green in place: "#FF0000" is read as 0xFF0000 and returned as
  // 0x0000FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

int MarkerSize(int zoomLevel) {
  if (zoomLevel <= 1) return 4;
  // Level 3 gives 16; level 7 would give 256 and is held at 255.
  return std::min(2 << zoomLevel, 255);
}

std::string MarkerRow(const Marker& marker) {
  std::string name = marker.name;
  // Quotes inside the name are doubled, so Say "hi" is written as "Say ""hi""".
  if (name.find_first_of(",\"") != std::string::npos || Trim(name) != name) {
    std::string quoted = "\"";
    for (char c : name) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    name = quoted + "\"";
  }
  // Keeps the lookup inside the six names. Another shape is written as its number, which
  // ParseMarkerRow refuses on reading.
  const bool knownShape = marker.shape >= 1 && marker.shape <= 6;
  return std::to_string(marker.map) + "," + std::to_string(marker.cell.x) + "," + std::to_string(marker.cell.y) +
         "," + name + "," + (knownShape ? kMarkerShapeNames[marker.shape - 1] : std::to_string(marker.shape)) + "," +
         ColourText(marker.colour);
}

std::optional<Marker> ParseMarkerRow(std::string_view row, std::string& error) {
  const auto fields = SplitRow(row);
  if (!fields || fields->size() != 6) {
    error = "expected map,x,y,name,shape,colour";
    return std::nullopt;
  }
  const auto& f = *fields;
  Marker marker;
  const auto map = ParseInt(f[0]);
  const auto x = ParseInt(f[1]);
  const auto y = ParseInt(f[2]);
  // The map comes first because its size sets the limits for x and y; an unreadable number and an
  // unknown map end in the same error.
  const auto size = map ? MapSizeOf(*map) : std::nullopt;
  if (!size) {
    error = "no map " + std::string(Trim(f[0])) + " (0 to 3)";
    return std::nullopt;
  }
  if (!x || !y || *x < 0 || *y < 0 || *x >= size->width || *y >= size->height) {
    error = "the cell " + std::string(Trim(f[1])) + ", " + std::string(Trim(f[2])) + " is not on map " +
            std::to_string(*map);
    return std::nullopt;
  }
  marker.map = *map;
  marker.cell = Cell{*x, *y};
  marker.name = f[3];
  // Needs the cell set above. Only a completely empty field gets the default; a name of blanks is
  // kept.
  if (marker.name.empty()) marker.name = DefaultMarkerName(marker.cell);
  marker.shape = 0;
  for (int i = 0; i < 6; ++i) {
    if (SameNoCase(Trim(f[4]), kMarkerShapeNames[i])) marker.shape = i + 1;
  }
  // A number counts only when no name matched, so "3" and "diamond" both give shape 3.
  if (const auto number = ParseInt(f[4]); marker.shape == 0 && number && *number >= 1 && *number <= 6) {
    marker.shape = *number;
  }
  if (marker.shape == 0) {
    error = "unknown shape " + std::string(Trim(f[4]));
    return std::nullopt;
  }
  const auto colour = ParseColour(f[5]);
  if (!colour) {
    error = "the colour " + std::string(Trim(f[5])) + " is not #RRGGBB";
    return std::nullopt;
  }
  marker.colour = *colour;
  return marker;
}

std::string MarkersCsv(const std::vector<Marker>& markers) {
  std::string text(kCsvHeader);
  text += "\r\n";
  for (const Marker& marker : markers) text += MarkerRow(marker) + "\r\n";
  return text;
}

MarkerImport ParseMarkersCsv(std::string_view text) {
  // Skips a UTF-8 byte order mark, which would otherwise keep the first line from matching the
  // header.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  MarkerImport result;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view row = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (row.empty() || (number == 1 && SameNoCase(row, kCsvHeader))) continue;
    std::string error;
    if (auto marker = ParseMarkerRow(row, error)) {
      result.markers.push_back(std::move(*marker));
    } else {
      result.problems.push_back("line " + std::to_string(number) + ": " + error);
    }
  }
  return result;
}

}  // namespace orvane::viewer
