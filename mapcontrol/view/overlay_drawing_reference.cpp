// The overlay rules taken literally, sample by sample and pixel by pixel,
// with a bounds test on every pixel. Slow and plain: tests compare the
// drawing that ships against it.

#include <cmath>
#include <cstdlib>

#include "mapcontrol/view/composition_reference.h"
#include "mapcontrol/view/conversion.h"

namespace orvane::reference {
namespace {

struct Frame {
  std::span<std::uint8_t> bytes;
  std::int64_t width;
  std::int64_t height;

  // Clips each pixel by itself, so callers may pass positions outside the frame. The colour is
  // 0x00BBGGRR and the frame stores blue first: 0x0000FF writes the bytes 00, 00, FF.
  void Write(std::int64_t x, std::int64_t y, std::int32_t color, bool orInto) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    std::uint8_t* p = &bytes[static_cast<std::size_t>((y * width + x) * 3)];
    const auto blue = static_cast<std::uint8_t>(color >> 16);
    const auto green = static_cast<std::uint8_t>(color >> 8);
    const auto red = static_cast<std::uint8_t>(color);
    if (orInto) {
      p[0] |= blue;
      p[1] |= green;
      p[2] |= red;
    } else {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
};

// Right and bottom are exclusive, so an empty rect contains no cell.
bool Inside(const MapRect& r, std::int64_t x, std::int64_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Whether the pixel i columns and j rows from the centre belongs to the shape; an unknown type
// covers nothing.
bool InShape(int type, int s, int i, int j) {
  switch (type) {
    case 1: return (j == 0 && std::abs(i) <= s) || (i == 0 && std::abs(j) <= s);
    case 2: return std::abs(i) <= s && std::abs(j) <= s;
    case 3: return std::abs(i) + std::abs(j) <= s;
    case 4: return i == 0 && j == 0;
    case 5: {
      // Keeps the square root's argument from going negative below.
      if (std::abs(i) > s) return false;
      // Rounded down: for s = 3, column 1 reaches floor(sqrt(8)) = 2 rows up and down.
      const int h = static_cast<int>(std::sqrt(static_cast<double>(s * s - i * i)));
      return std::abs(j) <= h;
    }
    // The top edge drops s / 4 rows per column. Below size 4 that step is 0 and the shape is a
    // full square; at size 12 it is 3, so column 8 holds one row and column 9 none.
    case 6: return std::abs(i) <= s && -s + std::abs(i) * (s / 4) <= j && j <= s;
    default: return false;
  }
}

}  // namespace

void DrawOverlaysPlain(std::span<std::uint8_t> frame, const ViewGeometry& g,
                       const MapRect& visible, const DrawRectList& rects,
                       const DrawObjectList& objects) {
  Frame f{frame, g.frameWidth, g.frameHeight};
  for (const auto& r : rects) {
    if (r->mode >= 3) continue;
    const bool emptyRecord = r->right == r->left || r->bottom == r->top;
    const bool emptyView = visible.right <= visible.left || visible.bottom <= visible.top;
    // A rect of zero width or height still draws one sample across, but only if the view is not
    // empty.
    if (emptyRecord && emptyView) continue;
    const std::int64_t px0 = CellToPixel(g, r->left, g.originBlockX);
    const std::int64_t py0 = CellToPixel(g, r->top, g.originBlockY);
    // The order of the integer divisions matters. With blockStep 2 and samplesPerBlock 1, a width
    // of 47 gives 47 / 2 = 23, then 23 / 8 = 2; the loops include nx, so three columns are drawn.
    const std::int64_t nx = ((r->right - r->left) / g.blockStep * g.samplesPerBlock) / 8;
    const std::int64_t ny = ((r->bottom - r->top) / g.blockStep * g.samplesPerBlock) / 8;
    for (std::int64_t cx = 0; cx <= nx; ++cx) {
      for (std::int64_t cy = 0; cy <= ny; ++cy) {
        if (r->mode == 2 && !(cx == 0 || cx == nx || cy == 0 || cy == ny)) continue;
        for (std::int64_t a = 0; a < g.pixelSize; ++a) {
          for (std::int64_t b = 0; b < g.pixelSize; ++b) {
            f.Write(px0 + cx * g.pixelSize + a, py0 + cy * g.pixelSize + b, r->color, r->mode == 1);
          }
        }
      }
    }
  }
  // Objects come after all rects and therefore lie over them.
  for (const auto& o : objects) {
    const int s = o->size;
    // One of two opposite corners inside the view is enough. Here s counts cells, while the loops
    // below use it as pixels.
    if (!Inside(visible, o->x - s, o->y - s) && !Inside(visible, o->x + s, o->y + s)) continue;
    const std::int64_t px = CellToPixel(g, o->x, g.originBlockX);
    const std::int64_t py = CellToPixel(g, o->y, g.originBlockY);
    for (int i = -s; i <= s; ++i) {
      for (int j = -s; j <= s; ++j) {
        if (InShape(o->type, s, i, j)) f.Write(px + i, py + j, o->color, false);
      }
    }
  }
}

}  // namespace orvane::reference
