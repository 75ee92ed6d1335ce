#include "mapcontrol/view/whole_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mapcontrol/view/frame_size.h"

namespace orvane {
namespace {

std::int32_t RoundUp8(std::int32_t v) { return (v + 7) / 8 * 8; }

// A view of the map with statics as asked and its centre on the last cell,
// so that the composition's block window reaches the map's right and bottom
// edges whatever frame it is given.
ViewState WholeMapView(int mapNumber, int zoomLevel, bool drawStatics) {
  ViewState view;
  view.SetMapFile(static_cast<std::int16_t>(mapNumber));
  view.SetZoomLevel(static_cast<std::int16_t>(zoomLevel));
  view.SetDrawStatics(drawStatics);
  view.SetCenter(static_cast<std::int16_t>(view.MapWidth() - 1), static_cast<std::int16_t>(view.MapHeight() - 1));
  return view;
}

// Composes a frame of `width` x `height` whose origin block is (bx, by).
void ComposeFrom(const ViewState& view, std::int32_t bx, std::int32_t by, std::int32_t width,
                 std::int32_t height, const MapFileBytes& files, const CompositionSources& sources,
                 std::vector<std::uint8_t>& frame, WorkerPool* pool) {
  ViewGeometry g = ComputeViewGeometry(view.ZoomLevel(), 0, 0, width, height);
  g.originBlockX = bx;
  g.originBlockY = by;
  ComposeMapImage(view, g, files, sources, frame, pool);
}

void Crop(const std::vector<std::uint8_t>& from, std::int32_t fromWidth, std::int32_t fromHeight,
          std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
          std::vector<std::uint8_t>& to) {
  const std::optional<std::size_t> bytes = FrameByteCount(width, height);
  if (!bytes) throw std::bad_alloc();
  to.assign(*bytes, 0);
  const std::int32_t w = std::min(width, fromWidth - left), h = std::min(height, fromHeight - top);
  if (w <= 0 || h <= 0) return;
  for (std::int32_t y = 0; y < h; ++y) {
    std::memcpy(to.data() + std::size_t(y) * width * 3,
                from.data() + (std::size_t(top + y) * fromWidth + left) * 3, std::size_t(w) * 3);
  }
}

}  // namespace

std::optional<ImageSize> WholeImageSize(int mapNumber, int zoomLevel) {
  const std::optional<MapSize> map = MapSizeOf(mapNumber);
  if (!map || zoomLevel < kMinZoomLevel || zoomLevel > kMaxZoomLevel) return std::nullopt;
  if (zoomLevel >= 0) return ImageSize{map->width << zoomLevel, map->height << zoomLevel};
  return ImageSize{map->width >> -zoomLevel, map->height >> -zoomLevel};
}

void ComposeWholeImage(int mapNumber, int zoomLevel, bool drawStatics, const MapFileBytes& files,
                       const CompositionSources& sources, std::vector<std::uint8_t>& frame,
                       ImageSize& size, WorkerPool* pool) {
  const std::optional<ImageSize> whole = WholeImageSize(mapNumber, zoomLevel);
  if (!whole) {
    frame.clear();
    size = {0, 0};
    return;
  }
  size = {RoundUp8(whole->width), RoundUp8(whole->height)};
  ComposeFrom(WholeMapView(mapNumber, zoomLevel, drawStatics), 0, 0, size.width, size.height, files,
              sources, frame, pool);
}

void ComposeWholeImageWindow(int mapNumber, int zoomLevel, bool drawStatics, std::int32_t left,
                             std::int32_t top, std::int32_t width, std::int32_t height,
                             const MapFileBytes& files, const CompositionSources& sources,
                             std::vector<std::uint8_t>& frame, WorkerPool* pool) {
  const std::optional<ImageSize> whole = WholeImageSize(mapNumber, zoomLevel);
  if (!whole) {
    frame.clear();
    return;
  }
  const ViewState view = WholeMapView(mapNumber, zoomLevel, drawStatics);
  const ViewGeometry g = ComputeViewGeometry(view.ZoomLevel(), 0, 0, 8, 8);
  if (g.blockStep != 1) {
    // Furthest out every second block is drawn, and which ones depends on
    // where the composition's block window starts: only the whole image
    // itself draws the whole image's blocks. It is small at this level.
    std::vector<std::uint8_t> all;
    ImageSize size{};
    ComposeWholeImage(mapNumber, zoomLevel, drawStatics, files, sources, all, size, pool);
    Crop(all, size.width, size.height, left, top, width, height, frame);
    return;
  }
  // The block whose first pixel is at or before (left, top); close in a
  // block spans several windows, and the frame from it is cut to the window.
  const std::int32_t ppb = g.pixelSize * g.samplesPerBlock;
  const std::int32_t bx = left / ppb, by = top / ppb;
  const std::int32_t dx = left - bx * ppb, dy = top - by * ppb;
  if (dx == 0 && dy == 0) {
    ComposeFrom(view, bx, by, width, height, files, sources, frame, pool);
    return;
  }
  std::vector<std::uint8_t> larger;
  ComposeFrom(view, bx, by, width + dx, height + dy, files, sources, larger, pool);
  Crop(larger, width + dx, height + dy, dx, dy, width, height, frame);
}

}  // namespace orvane
