/*
 * Converts along one axis at a time: 8 * originBlock is the cell at pixel 0, and the scale factor
 * multiplies or divides the distance from it, depending on the zoom level. The four wrappers pick
 * the axis origin and narrow the result.
 */
#include "mapcontrol/view/conversion.h"

namespace orvane {

std::int64_t PixelToCell(const ViewGeometry& g, std::int64_t pixel, std::int32_t originBlock) {
  // Division truncates toward zero: with scale factor 4, pixel -5 gives -1, and pixels -3 to 3 all
  // give the origin cell.
  const std::int64_t q = g.zoomLevel >= 0 ? pixel / g.scaleFactor : pixel * g.scaleFactor;
  return 8 * std::int64_t{originBlock} + q;
}

std::int64_t CellToPixel(const ViewGeometry& g, std::int64_t cell, std::int32_t originBlock) {
  // Widened before the multiplication, so a large origin block cannot overflow 32 bits.
  const std::int64_t d = cell - 8 * static_cast<std::int64_t>(originBlock);
  return g.zoomLevel > 0 ? d * g.scaleFactor : d / g.scaleFactor;
}

std::int16_t CtrlToMapX(const ViewGeometry& g, std::int32_t x) {
  return static_cast<std::int16_t>(PixelToCell(g, x, g.originBlockX));
}

std::int16_t CtrlToMapY(const ViewGeometry& g, std::int32_t y) {
  return static_cast<std::int16_t>(PixelToCell(g, y, g.originBlockY));
}

std::int16_t MapToCtrlX(const ViewGeometry& g, std::int32_t x) {
  return static_cast<std::int16_t>(CellToPixel(g, x, g.originBlockX));
}

std::int16_t MapToCtrlY(const ViewGeometry& g, std::int32_t y) {
  return static_cast<std::int16_t>(CellToPixel(g, y, g.originBlockY));
}

}  // namespace orvane
