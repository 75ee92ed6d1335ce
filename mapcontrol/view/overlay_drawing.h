#pragma once
// Drawing the host's overlays into a composed frame: every draw rect in list
// order, then every draw object, each clipped to the frame.

#include <cstdint>
#include <span>

#include "mapcontrol/view/overlays.h"
#include "mapcontrol/view/view_state.h"

namespace orvane {

// Cells left <= x < right, top <= y < bottom: the part of the map a frame
// shows. Empty when right <= left or bottom <= top.
struct MapRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(std::int64_t x, std::int64_t y) const {
    return left <= x && x < right && top <= y && y < bottom;
  }
};

// The cells of the corners (0, 0) and (width, height) of a view with
// geometry `g`, unwrapped: a wide view at a small zoom level spans more
// cells than 16 bits hold, and its markers must not vanish for that.
MapRect VisibleMapRect(const ViewGeometry& g, std::int32_t width, std::int32_t height);

// Draws `rects`, then `objects`, into `frame`: geometry.frameWidth x
// geometry.frameHeight pixels of three bytes blue, green, red, rows top-down.
// Only pixels inside the frame are written, and only those the records
// cover, so a rect of 32,767 x 32,767 cells costs no more than the frame.
void DrawOverlays(std::span<std::uint8_t> frame, const ViewGeometry& geometry,
                  const MapRect& visibleMapRect, const DrawRectList& rects,
                  const DrawObjectList& objects);

}  // namespace orvane
