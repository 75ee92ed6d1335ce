#include "mapcontrol/view/overlay_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mapcontrol/view/conversion.h"
#include "mapcontrol/view/frame_pixels.h"
#include "mapcontrol/view/frame_size.h"

namespace orvane {
namespace {

enum RectMode : std::uint8_t { kRectFilled = 0, kRectOred = 1, kRectOutline = 2 };

enum ObjectType : std::uint8_t {
  kCross = 1, kSquare = 2, kDiamond = 3, kSinglePixel = 4, kCircle = 5, kTriangle = 6,
};

class FrameWriter {
 public:
  FrameWriter(std::span<std::uint8_t> frame, const ViewGeometry& g)
      : m_bytes(frame.data()), m_width(g.frameWidth), m_height(g.frameHeight) {}

  std::int64_t width() const { return m_width; }
  std::int64_t height() const { return m_height; }

  // Pixels x0 <= x < x1 of row y, clipped to the frame.
  void Span(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t pixel, bool orInto) {
    if (y < 0 || y >= m_height) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, m_width);
    if (x0 >= x1) return;
    std::uint8_t* at = m_bytes + (y * m_width + x0) * 3;
    if (orInto) {
      OrPixels(at, x1 - x0, pixel);
    } else {
      FillPixels(at, x1 - x0, pixel);
    }
  }

 private:
  std::uint8_t* m_bytes;
  std::int64_t m_width;
  std::int64_t m_height;
};

// A rect covers nx + 1 by ny + 1 samples of pixelSize x pixelSize pixels
// from the frame pixel of its top-left cell; an outline only the samples of
// the grid's border. Only the rows and columns inside the frame are visited.
void DrawRect(FrameWriter& out, const ViewGeometry& g, const MapRect& visible, const CDrawRect& r) {
  if (r.mode > kRectOutline) return;
  if ((r.right == r.left || r.bottom == r.top) && visible.Empty()) return;
  const std::int64_t ps = g.pixelSize;
  const std::int64_t px0 = CellToPixel(g, r.left, g.originBlockX);
  const std::int64_t py0 = CellToPixel(g, r.top, g.originBlockY);
  const std::int64_t nx = (std::int64_t{r.right - r.left} / g.blockStep * g.samplesPerBlock) / 8;
  const std::int64_t ny = (std::int64_t{r.bottom - r.top} / g.blockStep * g.samplesPerBlock) / 8;
  const std::int64_t px1 = px0 + (nx + 1) * ps;  // end of the covered columns
  const std::int64_t y0 = std::max<std::int64_t>(py0, 0);
  const std::int64_t y1 = std::min<std::int64_t>(py0 + (ny + 1) * ps, out.height());
  const std::uint32_t pixel = PixelOfColour(static_cast<std::uint32_t>(r.color));
  const bool orInto = r.mode == kRectOred;
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::int64_t cy = (y - py0) / ps;
    if (r.mode != kRectOutline || cy == 0 || cy == ny) {
      out.Span(y, px0, px1, pixel, orInto);
    } else {
      out.Span(y, px0, px0 + ps, pixel, orInto);
      out.Span(y, px0 + nx * ps, px1, pixel, orInto);
    }
  }
}

// Every shape is symmetric about its centre column and covers one run of
// columns -w..w in each row it touches. halfWidths[j + s] is w for row j,
// or -1 where the row holds no pixel.
bool ShapeHalfWidths(std::uint8_t type, int s, std::array<int, 511>& halfWidths) {
  const int rows = 2 * s + 1;
  for (int row = 0; row < rows; ++row) {
    const int j = row - s;
    const int aj = j < 0 ? -j : j;
    int w = -1;
    switch (type) {
      case kCross: w = j == 0 ? s : 0; break;
      case kSquare: w = s; break;
      case kDiamond: w = s - aj; break;
      case kSinglePixel: w = j == 0 ? 0 : -1; break;
      case kCircle: {
        // Column i holds rows |j| <= floor(sqrt(s*s - i*i)), which shrinks
        // as |i| grows; the row's run ends at the last column that reaches it.
        w = s;
        while (w >= 0 && static_cast<int>(std::sqrt(static_cast<double>(s * s - w * w))) < aj) --w;
        break;
      }
      case kTriangle: {
        // Column i starts at row -s + |i| * (s / 4).
        const int q = s / 4;
        w = q == 0 ? s : std::min(s, (j + s) / q);
        break;
      }
      default: return false;
    }
    halfWidths[static_cast<std::size_t>(row)] = w;
  }
  return true;
}

void DrawObject(FrameWriter& out, const ViewGeometry& g, const MapRect& visible,
                const CDrawObject& o) {
  const int s = o.size;
  // The test takes the size as cells, although the shape is in pixels.
  if (!visible.Contains(std::int64_t{o.x} - s, std::int64_t{o.y} - s) &&
      !visible.Contains(std::int64_t{o.x} + s, std::int64_t{o.y} + s)) {
    return;
  }
  std::array<int, 511> halfWidths;
  if (!ShapeHalfWidths(o.type, s, halfWidths)) return;
  const std::int64_t px = CellToPixel(g, o.x, g.originBlockX);
  const std::int64_t py = CellToPixel(g, o.y, g.originBlockY);
  const std::uint32_t pixel = PixelOfColour(static_cast<std::uint32_t>(o.color));
  for (int row = 0; row < 2 * s + 1; ++row) {
    const int w = halfWidths[static_cast<std::size_t>(row)];
    if (w < 0) continue;
    out.Span(py + row - s, px - w, px + w + 1, pixel, false);
  }
}

}  // namespace

MapRect VisibleMapRect(const ViewGeometry& g, std::int32_t width, std::int32_t height) {
  return MapRect{PixelToCell(g, 0, g.originBlockX), PixelToCell(g, 0, g.originBlockY),
                 PixelToCell(g, width, g.originBlockX), PixelToCell(g, height, g.originBlockY)};
}

void DrawOverlays(std::span<std::uint8_t> frame, const ViewGeometry& geometry,
                  const MapRect& visibleMapRect, const DrawRectList& rects,
                  const DrawObjectList& objects) {
  if (geometry.frameWidth <= 0 || geometry.frameHeight <= 0) return;
  const std::optional<std::size_t> bytes = FrameByteCount(geometry.frameWidth, geometry.frameHeight);
  if (!bytes || frame.size() < *bytes) return;
  FrameWriter out(frame, geometry);
  for (const auto& r : rects) DrawRect(out, geometry, visibleMapRect, *r);
  for (const auto& o : objects) DrawObject(out, geometry, visibleMapRect, *o);
}

}  // namespace orvane
