#pragma once
// One picture of a map, asked for once and made by the map control inside a
// headless container, driven only through its automation members as a host
// drives it. orvane-render parses its options into a Request; the viewer's
// export and the web server fill one in the same way. Every step reports
// one kind of failure, which is also the command's exit code.
//
//   render::Request request;
//   request.client = u"/games/client/";
//   request.map = 2;
//   request.center = render::Cell{1000, 800};
//   request.output = u"map.png";
//   render::Rendering rendering;
//   const render::Outcome outcome = render::Execute(request, rendering);
//   if (!outcome) std::fprintf(stderr, "%s\n", outcome.message.c_str());
//
// The values are kept as wide as a parser reads them; Validate decides
// which ones the control's arguments carry, the control judges the rest.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/render/image_file.h"

namespace orvane::platform {
class Environment;
}

namespace orvane::render {

// A map cell (SetCenter, GetMapHeight).
struct Cell {
  long long x = 0;
  long long y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A marker (AddDrawObject): TYPE 1 cross, 2 square, 3 diamond, 4 pixel,
// 5 circle, 6 triangle; COLOR 0x00BBGGRR.
struct Marker {
  long long x = 0, y = 0, type = 0, size = 0, color = 0;
};

// A rectangle (AddDrawRect): MODE 0 filled, 1 OR-ed, 2 outline; COLOR
// 0x00BBGGRR.
struct Box {
  long long x = 0, y = 0, width = 0, height = 0, mode = 0, color = 0;
};

struct Request {
  // The client directory (SetClientPath); empty: the one the control finds
  // in the registry (on POSIX a Wine prefix's).
  std::u16string client;
  int map = 0;                 // MapFile, 0..3
  std::optional<Cell> center;  // SetCenter; nothing: the map's middle
  int zoom = 0;                // ZoomLevel, -4..8
  bool statics = false;        // DrawStatics
  // The picture's size in pixels, 1..kMaxSide each: the control is given
  // whole blocks (the next multiple of 8) and the picture is its top-left
  // part, so that it is map to its last pixel.
  int width = 640;
  int height = 480;
  std::vector<Marker> markers;
  std::vector<Box> rectangles;
  // Cells whose terrain height is asked (GetMapHeight), answered in order.
  std::vector<Cell> heights;
  // Whether a picture is painted. Without one only the heights are asked.
  bool paint = true;
  // The file the picture is written to by Execute (empty: none) and its format.
  std::u16string output;
  ImageFormat format = ImageFormat::Png;
  // The services the control reaches the machine through; null: the
  // machine's own (platform::DefaultEnvironment).
  platform::Environment* environment = nullptr;
};

inline constexpr int kMaxSide = 16384;

// The kinds of failure; the value is orvane-render's exit code.
enum class FailureKind {
  kNone = 0,
  kBadRequest = 1,   // a value out of range, or one the control rejected
  kCannotWrite = 2,  // the picture could not be written to its file
  kCannotRead = 3,   // no client, or a file the picture needs did not open
  kRefused = 4,      // the control failed an automation call
  kOutOfMemory = 5,  // the frame or the picture does not fit in memory
  kCancelled = 6,    // stopped by the one who asked (the viewer's Cancel)
};

// One line per kind, for a command's --help: "  1  a value out of range ...".
std::string FailureKindsHelp();

struct Outcome {
  FailureKind kind = FailureKind::kNone;
  std::string message;  // UTF-8, for a person; empty on success
  bool ok() const { return kind == FailureKind::kNone; }
  explicit operator bool() const { return ok(); }
  int exitCode() const { return static_cast<int>(kind); }
};

struct HeightAnswer {
  Cell cell;
  int height = 0;
};

// What Render made, as far as it got.
struct Rendering {
  // The client directory used: the request's, or the registry's.
  std::u16string client;
  std::vector<HeightAnswer> heights;
  Picture picture;  // empty when the request asks for none or it failed
};

// Whether every value lies in its range and the control's arguments carry
// it (kBadRequest with the first that does not, else success). Asks the
// control nothing.
Outcome Validate(const Request& request);

// Validates the request, makes a control of the request's size, sets its
// client, map, centre, zoom and statics, adds the markers and rectangles,
// asks the heights and paints the picture. A centre outside the map or a
// marker or rectangle the control rejects is a kBadRequest; a picture the
// control could not draw says which file it could not open (kCannotRead).
Outcome Render(const Request& request, Rendering& rendering);

// A part of a map in cells: columns left to right - 1, rows top to
// bottom - 1.
struct Region {
  long long left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

// The whole of map `map` (0 to 3); empty for another number.
Region WholeMap(int map);

// `region` grown to the whole blocks that zoom level `zoom` draws (pairs
// of blocks at -4, where a pixel stands for two) and cut to map `map`;
// nothing when no cell of it lies on the map.
std::optional<Region> SnapRegion(int map, int zoom, const Region& region);

// The size in pixels of a snapped region's picture at zoom level `zoom`.
Cell RegionPixels(int zoom, const Region& region);

// Tiles of a region's picture are at most this many pixels each way.
inline constexpr int kTileSide = 2048;

// Paints `region` of the request's map, snapped, at the request's zoom
// level with its statics, markers and rectangles, tile by tile, each tile
// a control of its own whose pixels are taken from its top-left part: the
// same pixels as one control covering the whole region. The rows go to
// `band` top to bottom, in bands as wide as the picture and at most
// kTileSide rows high; `band` may stop the work by returning a failure
// (kCancelled, kCannotWrite), which is then returned. The request's size,
// centre, heights and output are not used.
Outcome RenderRegion(const Request& request, const Region& region,
                     const std::function<Outcome(const Picture& band)>& band);

// RenderRegion into a PNG file at `request.output`, encoded row by row
// (PngRowEncoder), so that no picture of the whole region is held.
Outcome ExecuteRegion(const Request& request, const Region& region,
                      const std::function<Outcome(const Picture& band)>& progress = {});

// Render, then the picture written to `request.output` when one is named
// (WriteImageFile; a failure is a kCannotWrite with the system's error).
Outcome Execute(const Request& request, Rendering& rendering);

// A comma-separated list of exactly `count` integers, decimal or 0x hex
// (the form of "1000,800" or "10,20,2,3,0xFF"); nothing for another text.
std::optional<std::vector<long long>> ParseIntegerList(std::string_view text, std::size_t count);

}  // namespace orvane::render
