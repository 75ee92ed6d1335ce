#pragma once
// Conversion between control pixels and map cells with the geometry that
// composition uses, so a cell converted to pixels lands where the image
// shows it. Arithmetic is 32-bit; results are returned as their low 16 bits.

#include <cstdint>

#include "mapcontrol/view/view_state.h"

namespace orvane {

std::int16_t CtrlToMapX(const ViewGeometry& g, std::int32_t x);
std::int16_t CtrlToMapY(const ViewGeometry& g, std::int32_t y);
std::int16_t MapToCtrlX(const ViewGeometry& g, std::int32_t x);
std::int16_t MapToCtrlY(const ViewGeometry& g, std::int32_t y);

// Cell column (row) of a frame pixel, in full 64 bits: the conversions
// above are its low 16 bits.
std::int64_t PixelToCell(const ViewGeometry& g, std::int64_t pixel, std::int32_t originBlock);

// Frame pixel of a cell column (row) relative to the origin block, in full
// 32 bits: d * scaleFactor above zoom level 0, d / scaleFactor (truncated
// toward zero) at 0 and below. Overlay drawing uses it unwrapped.
std::int64_t CellToPixel(const ViewGeometry& g, std::int64_t cell, std::int32_t originBlock);

}  // namespace orvane
