/*
 * Draws map pictures through a headless control and reports problems as an Outcome. Render
 * validates the request, then a Session creates the control and goes through client, view,
 * overlays, heights and painting, gathering results in the caller's Rendering; Execute also writes
 * the picture to a file. For a region, RenderRegion snaps it to blocks, draws it tile by tile
 * through Render and passes finished strips to a callback, top to bottom. ExecuteRegion feeds
 * those strips to a PngRowEncoder and writes the file at the end. Validation has to come first,
 * because Session narrows numbers to 16 and 32 bits without checking them.
 */
#include "tools/render/render_request.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/text.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/platform/device_context.h"
#include "mapcontrol/platform/file_writer.h"

namespace orvane::render {
namespace {

// The ranges of the 16-bit and 32-bit integers that the control's members take.
constexpr long long kI2Min = -32768, kI2Max = 32767;
constexpr long long kI4Min = -2147483647LL - 1, kI4Max = 2147483647LL;

Outcome Fail(FailureKind kind, std::string message) { return {kind, std::move(message)}; }

// Produces the comma-separated form that ParseIntegerList reads, so a message shows values as they
// can be typed: 3 and 4 become "3,4".
std::string Joined(std::initializer_list<long long> values) {
  std::string text;
  for (long long v : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(v);
  }
  return text;
}

std::string Text(const Marker& m) { return Joined({m.x, m.y, m.type, m.size, m.color}); }
std::string Text(const Box& b) { return Joined({b.x, b.y, b.width, b.height, b.mode, b.color}); }
std::string Text(const Cell& c) { return Joined({c.x, c.y}); }

bool Within(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

bool AllWithin(std::initializer_list<long long> values, long long lo, long long hi) {
  for (long long v : values) {
    if (!Within(v, lo, hi)) return false;
  }
  return true;
}

std::string Range(long long lo, long long hi) { return std::to_string(lo) + ".." + std::to_string(hi); }

std::string SizeText(const Request& r) { return std::to_string(r.width) + "x" + std::to_string(r.height); }

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
int WholeBlocksOf(int pixels) { return (pixels + 7) / 8 * 8; }

// The top-left `width` x `height` pixels of a frame `frameWidth` pixels wide.
Picture TopLeft(const std::vector<std::uint8_t>& bgr, int frameWidth, int width, int height) {
  Picture picture{width, height, {}};
  picture.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // The two pictures have different row lengths. From a frame 104 pixels wide cut to 100, row 1
    // is read at byte 312 and written at byte 300.
    const auto from = bgr.begin() + static_cast<std::ptrdiff_t>(y) * frameWidth * 3;
    std::copy(from, from + static_cast<std::ptrdiff_t>(width) * 3,
              picture.bgr.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
  }
  return picture;
}

// The control, its container and the request's steps in their order.
class Session {
 public:
  // Keeps references to both arguments, so they must outlive the session. The control is sized in
  // whole blocks, which can make it larger than the picture asked for; Paint cuts the surplus off.
  Session(const Request& request, Rendering& rendering)
      : m_request(request),
        m_rendering(rendering),
        m_host(request.environment != nullptr ? std::make_unique<COrvaneCtrl>(*request.environment)
                                              : std::make_unique<COrvaneCtrl>(),
               WholeBlocksOf(request.width), WholeBlocksOf(request.height)) {}

  Outcome Run() {
    // Each step runs only if those before it succeeded, so the outcome returned is that of the
    // first failure. Heights are asked for even when nothing is to be painted.
    Outcome outcome = ChooseClient();
    if (outcome) outcome = SetView();
    if (outcome) outcome = AddOverlays();
    if (outcome) outcome = AskHeights();
    if (outcome && m_request.paint) outcome = Paint();
    return outcome;
  }

 private:
  // The cast holds because the constructor gives the container a COrvaneCtrl.
  COrvaneCtrl& control() { return static_cast<COrvaneCtrl&>(m_host.control()); }

  // Success, or kRefused naming the member whose call failed.
  Outcome Check(HRESULT hr, const char* member) {
    if (!Failed(hr)) return {};
    char code[16];
    // Eight hexadecimal digits, as such codes are usually written: E_FAIL shows as 0x80004005.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return Fail(FailureKind::kRefused, std::string("the control refused ") + member + " (" + code + ")");
  }

  // These casts lose nothing, because Render runs Validate before it creates a session and the
  // ranges there fit the types used here.
  static Variant I2(long long v) { return Variant::I2(static_cast<std::int16_t>(v)); }
  static Variant I4(long long v) { return Variant::I4(static_cast<std::int32_t>(v)); }

  Outcome ChooseClient() {
    // With no client named, the one the control found for itself is used, and its directory is
    // reported back in the rendering.
    if (m_request.client.empty()) {
      // The control has read the registry while it was created.
      m_rendering.client = control().clientDirectory();
      if (m_rendering.client.empty()) {
        return Fail(FailureKind::kCannotRead,
                    "no client is registered (on POSIX in the Wine prefix $WINEPREFIX, else ~/.wine)");
      }
      return {};
    }
    m_rendering.client = m_request.client;
    return Check(m_host.Call(u"SetClientPath", {Variant::Str(m_request.client)}), "SetClientPath");
  }

  Outcome SetView() {
    // The map is set before the centre, since the check below judges the centre against this map.
    if (Outcome o = Check(m_host.Put(u"MapFile", I2(m_request.map)), "MapFile"); !o) return o;
    if (m_request.center) {
      const Cell c = *m_request.center;
      if (Outcome o = Check(m_host.Call(u"SetCenter", {I2(c.x), I2(c.y)}), "SetCenter"); !o) return o;
      // A successful SetCenter does not prove that the cell was taken. Reading the centre back
      // shows it: any difference is reported as a centre outside the map.
      Variant cx, cy;
      m_host.Get(u"xCenter", &cx);
      m_host.Get(u"yCenter", &cy);
      if (cx.GetI2() != c.x || cy.GetI2() != c.y) {
        return Fail(FailureKind::kBadRequest,
                    "centre " + Text(c) + " lies outside map " + std::to_string(m_request.map));
      }
    }
    if (Outcome o = Check(m_host.Put(u"ZoomLevel", I2(m_request.zoom)), "ZoomLevel"); !o) return o;
    return Check(m_host.Put(u"DrawStatics", Variant::Bool(m_request.statics)), "DrawStatics");
  }

  Outcome AddOverlays() {
    for (const Marker& m : m_request.markers) {
      Variant index;
      const HRESULT hr =
          m_host.Call(u"AddDrawObject", {I2(m.x), I2(m.y), I2(m.type), I2(m.size), I4(m.color)}, &index);
      if (Outcome o = Check(hr, "AddDrawObject"); !o) return o;
      // The call itself can succeed while the control turns the marker down; it then gives the
      // index -1. That is the request's fault, so it is kBadRequest and not kRefused.
      if (index.GetI4() == -1) {
        return Fail(FailureKind::kBadRequest, "the control rejected marker " + Text(m) +
                                                  " (X, Y >= 0, TYPE and SIZE 0..255, COLOR 0..0xFFFFFF)");
      }
    }
    for (const Box& b : m_request.rectangles) {
      Variant index;
      const HRESULT hr = m_host.Call(
          u"AddDrawRect", {I2(b.x), I2(b.y), I2(b.width), I2(b.height), I2(b.mode), I4(b.color)}, &index);
      if (Outcome o = Check(hr, "AddDrawRect"); !o) return o;
      // As with markers, -1 means rejected although the call succeeded.
      if (index.GetI4() == -1) {
        return Fail(FailureKind::kBadRequest, "the control rejected rectangle " + Text(b) +
                                                  " (X, Y, W, H, MODE >= 0, COLOR 0..0xFFFFFF)");
      }
    }
    return {};
  }

  Outcome AskHeights() {
    // Answers are stored with their cells in the order asked, and a cell listed twice is answered
    // twice. If a call fails, the heights before it stay in the rendering.
    for (const Cell& cell : m_request.heights) {
      Variant result;
      if (Outcome o = Check(m_host.Call(u"GetMapHeight", {I2(cell.x), I2(cell.y)}, &result), "GetMapHeight"); !o)
        return o;
      m_rendering.heights.push_back({cell, result.GetI2()});
    }
    return {};
  }

  Outcome Paint() {
    // The same rounding as in the constructor, so the device context is exactly as large as the
    // control.
    const int frameWidth = WholeBlocksOf(m_request.width), frameHeight = WholeBlocksOf(m_request.height);
    platform::MemoryDeviceContext dc(frameWidth, frameHeight);
    m_host.Paint(dc);
    if (dc.blitCount() == 0) {
      // Instead of a black picture, the file the control could not do without.
      // With every file opened, only the frame itself can have failed.
      const base::Status& failure = control().LastFailure();
      const std::string what = "nothing was drawn of map " + std::to_string(m_request.map) + ": ";
      if (failure.ok()) {
        return Fail(FailureKind::kOutOfMemory, what + "not enough memory for a frame of " + SizeText(m_request));
      }
      return Fail(FailureKind::kCannotRead, what + base::Utf16ToUtf8(failure.ToString()));
    }
    // A request of 100x50 is painted as 104x56 and cut back to its top-left part; a size already
    // in whole blocks needs no cut.
    m_rendering.picture = frameWidth == m_request.width && frameHeight == m_request.height
                              ? Picture{m_request.width, m_request.height, dc.bgr()}
                              : TopLeft(dc.bgr(), frameWidth, m_request.width, m_request.height);
    return {};
  }

  const Request& m_request;
  Rendering& m_rendering;
  HeadlessContainer m_host;
};

}  // namespace

std::string FailureKindsHelp() {
  return "Exit codes:\n"
         "  0  done\n"
         "  1  a bad request: an option or value out of range, a centre outside the map, or a marker\n"
         "     or rectangle the control rejected\n"
         "  2  the picture could not be written (the system's error is shown; no partial file is left)\n"
         "  3  no client is registered, or a file the picture needs could not be opened\n"
         "  4  the control failed an automation call\n"
         "  5  not enough memory for the frame or the picture\n"
         "  6  stopped by the one who asked\n";
}

std::optional<std::vector<long long>> ParseIntegerList(std::string_view text, std::size_t count) {
  std::vector<long long> values;
  std::size_t start = 0;
  // `<=` lets the loop run once more after a trailing comma. "1,2," then yields an empty item and
  // is refused, and so is an empty text.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    // strtoll needs a terminated string, which a view does not promise, hence the copy.
    const std::string item(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (item.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise condemn
    // a good number.
    errno = 0;
    // Base 0 lets the prefix decide: "0x10" is 16, and "010" is octal, so 8.
    const long long value = std::strtoll(item.c_str(), &end, 0);
    // Characters left after the number, as in "12a", make the whole list invalid.
    if (end == nullptr || *end != '\0' || errno == ERANGE) return std::nullopt;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// Stops at the first problem and names it. Markers, rectangles and height cells are only held to
// the width of their types here; a negative marker position passes and is left to the control to
// judge.
Outcome Validate(const Request& r) {
  const auto bad = [](std::string message) { return Fail(FailureKind::kBadRequest, std::move(message)); };
  if (!Within(r.map, 0, 3)) return bad("map " + std::to_string(r.map) + " out of range 0..3");
  if (!Within(r.zoom, -4, 8)) return bad("zoom " + std::to_string(r.zoom) + " out of range -4..8");
  // The centre may not be negative, unlike the positions further down.
  if (r.center && !AllWithin({r.center->x, r.center->y}, 0, kI2Max)) {
    return bad("centre " + Text(*r.center) + " out of range " + Range(0, kI2Max));
  }
  if (!Within(r.width, 1, kMaxSide) || !Within(r.height, 1, kMaxSide)) {
    return bad("size " + SizeText(r) + ": width and height must be 1.." + std::to_string(kMaxSide));
  }
  for (const Marker& m : r.markers) {
    if (!AllWithin({m.x, m.y, m.type, m.size}, kI2Min, kI2Max)) {
      return bad("marker " + Text(m) + ": X, Y, TYPE and SIZE must fit 16 bits");
    }
    if (!Within(m.color, kI4Min, kI4Max)) return bad("marker " + Text(m) + ": COLOR must fit 32 bits");
  }
  for (const Box& b : r.rectangles) {
    if (!AllWithin({b.x, b.y, b.width, b.height, b.mode}, kI2Min, kI2Max)) {
      return bad("rectangle " + Text(b) + ": X, Y, W, H and MODE must fit 16 bits");
    }
    if (!Within(b.color, kI4Min, kI4Max)) return bad("rectangle " + Text(b) + ": COLOR must fit 32 bits");
  }
  for (const Cell& c : r.heights) {
    if (!AllWithin({c.x, c.y}, kI2Min, kI2Max)) return bad("height cell " + Text(c) + " must fit 16 bits");
  }
  return {};
}

Outcome Render(const Request& request, Rendering& rendering) {
  // Clears results of an earlier call first, so that a failed request does not leave an old
  // picture behind.
  rendering = Rendering{};
  if (Outcome valid = Validate(request); !valid) return valid;
  // The frame, the device context and the picture of a large size can each
  // be hundreds of megabytes.
  try {
    Session session(request, rendering);
    return session.Run();
  } catch (const std::bad_alloc&) {
    // Gives the memory of a picture back; the client and any heights already found are kept.
    rendering.picture = Picture{};
    return Fail(FailureKind::kOutOfMemory, "not enough memory for an image of " + SizeText(request));
  }
}

Outcome Execute(const Request& request, Rendering& rendering) {
  Outcome outcome = Render(request, rendering);
  // Without painting or without an output path there is nothing to write, and the picture, if any,
  // stays in `rendering`.
  if (!outcome || !request.paint || request.output.empty()) return outcome;
  const base::Status written = WriteImageFile(request.output, rendering.picture, request.format);
  if (written.ok()) return outcome;
  // WriteImageFile reports "encode" before it touches the file, so this is told apart from a
  // failed write.
  if (written.operation() == u"encode") {
    return Fail(FailureKind::kOutOfMemory, "not enough memory for an image of " + SizeText(request));
  }
  return Fail(FailureKind::kCannotWrite, base::Utf16ToUtf8(written.ToString()));
}

}  // namespace orvane::render

namespace orvane::render {
namespace {

// Cells along a block's side, and also its pixels at zoom level 0.
constexpr long long kBlock = 8;

// Blocks of `pixels` pixels at zoom level `zoom`, and back.
long long BlocksOfPixels(int zoom, long long pixels) { return zoom >= 0 ? pixels / (kBlock << zoom) : (pixels << -zoom) / kBlock; }
long long PixelsOfBlocks(int zoom, long long blocks) { return zoom >= 0 ? blocks * (kBlock << zoom) : blocks * kBlock >> -zoom; }
// Blocks a pixel stands for, at least 1.
long long BlocksPerPixel(int zoom) { return zoom >= -3 ? 1 : 2; }

// Whole blocks that cover `pixels` pixels at zoom level `zoom`.
long long BlocksCovering(int zoom, long long pixels) {
  // Rounds up where BlocksOfPixels rounds down: 40 pixels at zoom 1 need 3 blocks.
  return zoom >= 0 ? (pixels + (kBlock << zoom) - 1) / (kBlock << zoom) : ((pixels << -zoom) + kBlock - 1) / kBlock;
}

// Integer division rounds toward zero, so negative values are handled apart: with step 8, -1
// becomes -8, not 0. CeilTo mirrors this, and 9 becomes 16.
long long FloorTo(long long v, long long step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step * step); }
long long CeilTo(long long v, long long step) { return -FloorTo(-v, step); }

}  // namespace

Region WholeMap(int map) {
  const MapFileSet* set = FindMapFileSet(map);
  // An unknown map gives an all-zero region, which SnapRegion recognises by its right side.
  if (set == nullptr) return {};
  return {0, 0, set->width, set->height};
}

std::optional<Region> SnapRegion(int map, int zoom, const Region& region) {
  const Region whole = WholeMap(map);
  if (whole.right == 0 || zoom < -4 || zoom > 8) return std::nullopt;
  // One block, or two where a pixel stands for two blocks, so that sides fall on whole pixels. At
  // zoom 0, sides 13 and 21 move out to 8 and 24.
  const long long step = kBlock * BlocksPerPixel(zoom);
  Region snapped{FloorTo(std::max(region.left, whole.left), step), FloorTo(std::max(region.top, whole.top), step),
                 CeilTo(std::min(region.right, whole.right), step), CeilTo(std::min(region.bottom, whole.bottom), step)};
  // Rounding up can pass the map's edge when its size is no multiple of the step, so the sides are
  // limited again.
  snapped.right = std::min(snapped.right, whole.right);
  snapped.bottom = std::min(snapped.bottom, whole.bottom);
  // Sides that meet or cross, as for a region far beyond the map, leave nothing to draw.
  if (snapped.right <= snapped.left || snapped.bottom <= snapped.top) return std::nullopt;
  return snapped;
}

// The Cell returned holds a width and a height in pixels. At zoom 1, 64x32 cells are 8x4 blocks
// and give 128x64.
Cell RegionPixels(int zoom, const Region& region) {
  return {PixelsOfBlocks(zoom, (region.right - region.left) / kBlock),
          PixelsOfBlocks(zoom, (region.bottom - region.top) / kBlock)};
}

namespace {

// Where a tile's control is centred so that the block `originBlock` lies
// at its pixel 0 along one axis, and how many pixels it is then shifted
// by when that centre would lie off the map: the tile then starts that
// many pixels into the control.
struct TileAxis {
  long long centre = 0;  // cell
  int frame = 0;         // the control's size along the axis
  int offset = 0;        // pixels of the control before the tile
};

// Starts with the centre that puts originBlock at pixel 0. If it lies past the map's end, the
// control starts `shift` blocks earlier and grows by as much, so the centre moves back by only
// about half of that; hence the repeated attempts. At zoom 0 with 100 blocks, origin 95 and 80
// pixels give centre block 100, which is too far. A shift of 1 gives frame 88, offset 8 and centre
// block 99, which is cell 792.
std::optional<TileAxis> PlaceTile(int zoom, long long originBlock, int pixels, long long mapBlocks) {
  long long shift = 0;  // blocks
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int offset = static_cast<int>(PixelsOfBlocks(zoom, shift));
    const int frame = WholeBlocksOf(pixels + offset);
    const long long spanned = BlocksOfPixels(zoom, frame);
    const long long centreBlock = originBlock - shift + spanned / 2;
    if (centreBlock < mapBlocks && centreBlock >= 0) return TileAxis{centreBlock * kBlock, frame, offset};
    shift += CeilTo(centreBlock - mapBlocks + 1, BlocksPerPixel(zoom));
  }
  return std::nullopt;
}

// Splits `total` pixels into as few parts of at most kTileSide as will do,
// all but the last the same multiple of 8.
std::vector<int> Parts(long long total) {
  // If kTileSide were 1024, 2500 pixels would need 3 parts: 834 each, rounded up to 840, so 840,
  // 840 and 820. `total` must be at least 1, since a count of 0 would be divided by.
  std::vector<int> parts;
  const long long count = (total + kTileSide - 1) / kTileSide;
  const long long size = ((total + count - 1) / count + 7) / 8 * 8;
  for (long long done = 0; done < total; done += size) parts.push_back(static_cast<int>(std::min(size, total - done)));
  return parts;
}

}  // namespace

Outcome RenderRegion(const Request& request, const Region& wanted,
                     const std::function<Outcome(const Picture& band)>& band) {
  if (Outcome valid = Validate(request); !valid) return valid;
  const std::optional<Region> region = SnapRegion(request.map, request.zoom, wanted);
  if (!region) return Fail(FailureKind::kBadRequest, "the region lies outside map " + std::to_string(request.map));
  const Cell size = RegionPixels(request.zoom, *region);
  const MapFileSet& set = *FindMapFileSet(request.map);
  // Each tile's control reaches as far beyond the tile as a marker can, so
  // that a marker beside a tile's edge is drawn into it as one control over
  // the whole region would draw it.
  long long reach = 0;
  for (const Marker& m : request.markers) reach = std::max(reach, m.size);
  // Whole blocks, and whole pixels too where a pixel spans two blocks. A largest marker size of 20
  // at zoom 1 gives 2 blocks, or 32 pixels on each side.
  const long long margin = reach == 0 ? 0 : CeilTo(BlocksCovering(request.zoom, reach), BlocksPerPixel(request.zoom));
  const int marginPixels = static_cast<int>(PixelsOfBlocks(request.zoom, margin));
  try {
    const std::vector<int> columns = Parts(size.x);
    long long top = 0;
    for (const int rows : Parts(size.y)) {
      // One strip is as wide as the region but only one tile high, so the picture as a whole is
      // never held here.
      Picture strip{static_cast<int>(size.x), rows, {}};
      strip.bgr.resize(static_cast<std::size_t>(size.x) * rows * 3);
      long long left = 0;
      for (const int across : columns) {
        // The origin steps back by the margin, and the size grows by it on both sides. At the
        // map's left edge the origin is negative, yet the centre stays on the map: margin 2 and
        // 320 pixels at zoom 1 give -2 + 24 / 2 = block 10.
        const auto x = PlaceTile(request.zoom, region->left / kBlock + BlocksOfPixels(request.zoom, left) - margin,
                                 across + 2 * marginPixels, set.blocksAcross());
        const auto y = PlaceTile(request.zoom, region->top / kBlock + BlocksOfPixels(request.zoom, top) - margin,
                                 rows + 2 * marginPixels, set.blocksDown());
        if (!x || !y) return Fail(FailureKind::kBadRequest, "no view of the control shows this part of the map");
        // The copy keeps the client, zoom and overlays of the request. Heights are dropped because
        // each tile's rendering is discarded once its pixels are copied.
        Request tile = request;
        tile.width = x->frame;
        tile.height = y->frame;
        tile.center = Cell{x->centre, y->centre};
        tile.heights.clear();
        tile.paint = true;
        tile.output.clear();
        Rendering rendering;
        // Render validates the tile in turn, so a frame or centre out of range ends the region
        // with that message.
        if (Outcome o = Render(tile, rendering); !o) return o;
        for (int row = 0; row < rows; ++row) {
          // Skips the offset and the margin in both directions. With frame width 88, x offset 8
          // and no margin or y offset, row 2 starts at pixel 2 * 88 + 8 = 184, which is byte 552.
          const auto from = rendering.picture.bgr.begin() +
                            (static_cast<std::ptrdiff_t>(row + y->offset + marginPixels) * x->frame + x->offset +
                             marginPixels) * 3;
          std::copy(from, from + static_cast<std::ptrdiff_t>(across) * 3,
                    strip.bgr.begin() + (static_cast<std::ptrdiff_t>(row) * size.x + left) * 3);
        }
        left += across;
      }
      // The strip lives only during this call, so the callback must copy what it wants to keep. A
      // failure it returns stops the drawing and becomes the result.
      if (Outcome o = band(strip); !o) return o;
      top += rows;
    }
  } catch (const std::bad_alloc&) {
    return Fail(FailureKind::kOutOfMemory, "not enough memory for a band of " + std::to_string(size.x) + " pixels");
  }
  return {};
}

Outcome ExecuteRegion(const Request& request, const Region& region,
                      const std::function<Outcome(const Picture& band)>& progress) {
  const std::optional<Region> snapped = SnapRegion(request.map, request.zoom, region);
  if (!snapped) return Fail(FailureKind::kBadRequest, "the region lies outside map " + std::to_string(request.map));
  const Cell size = RegionPixels(request.zoom, *snapped);
  // The encoder takes its sizes as int; the tighter limit on the width also keeps the 3 bytes per
  // pixel of a row within that range.
  if (size.x > 0x7FFFFFFF / 3 || size.y > 0x7FFFFFFF) {
    return Fail(FailureKind::kBadRequest, "a picture of " + Text(size) + " pixels is too large");
  }
  // The result is a PNG whatever request.format says. The compressed bytes stay in memory until
  // the end.
  PngRowEncoder encoder(static_cast<int>(size.x), static_cast<int>(size.y));
  // RenderRegion snaps again, which leaves a snapped region unchanged, so its strips add up to
  // exactly the size given to the encoder.
  Outcome outcome = RenderRegion(request, *snapped, [&](const Picture& band) -> Outcome {
    if (!encoder.AddRows(band.bgr.data(), band.height)) {
      return Fail(FailureKind::kOutOfMemory, "not enough memory for the picture of " + Text(size) + " pixels");
    }
    // `progress` may be empty. Otherwise it sees each strip after it was encoded and can stop the
    // work by returning a failure.
    return progress ? progress(band) : Outcome{};
  });
  if (!outcome) return outcome;
  const std::vector<std::uint8_t> bytes = encoder.Finish();
  if (bytes.empty()) return Fail(FailureKind::kOutOfMemory, "not enough memory for the picture");
  // The file is first touched here, so a failure or a stop during drawing leaves the output path
  // as it was.
  const base::Status written = platform::WriteWholeFile(request.output, bytes);
  if (!written.ok()) return Fail(FailureKind::kCannotWrite, base::Utf16ToUtf8(written.ToString()));
  return {};
}

}  // namespace orvane::render
