#pragma once
// Overlays a host places on map cells: draw objects (markers of a fixed
// pixel size) and draw rects (rectangles of cells), each kind in an ordered
// list that owns its records.

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class CDrawItem {
 public:
  virtual ~CDrawItem() = default;
};

class CDrawObject : public CDrawItem {
 public:
  std::int32_t x = 0;      // cell column of the centre
  std::int32_t y = 0;      // cell row of the centre
  std::uint8_t type = 0;   // 1 cross, 2 square, 3 diamond, 4 pixel, 5 circle, 6 triangle
  std::uint8_t size = 0;   // half-extent in frame pixels
  std::int32_t color = 0;  // 0x00BBGGRR
};

class CDrawRect : public CDrawItem {
 public:
  std::int32_t left = 0;   // cells; right = left + width, bottom = top + height
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::uint8_t mode = 0;   // 0 filled, 1 OR-ed in, 2 outline; others never drawn
  std::int32_t color = 0;  // 0x00BBGGRR
};

using DrawObjectList = std::vector<std::unique_ptr<CDrawObject>>;
using DrawRectList = std::vector<std::unique_ptr<CDrawRect>>;

// The list operations behind the automation methods. Each returns what the
// method returns; `*changed` tells whether the list changed (the control
// then invalidates). Removing all always counts as a change.
std::int32_t AddDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                           std::int16_t size, std::int32_t color, bool* changed);
bool RemoveDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                      std::int16_t size, std::int32_t color);
bool RemoveDrawObjectAt(DrawObjectList& list, std::int32_t index);
void RemoveDrawObjects(DrawObjectList& list);

std::int32_t AddDrawRect(DrawRectList& list, std::int16_t xleft, std::int16_t ytop,
                         std::int16_t width, std::int16_t height, std::int16_t mode,
                         std::int32_t color, bool* changed);
bool RemoveDrawRect(DrawRectList& list, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height, std::int16_t mode, std::int32_t color);
bool RemoveDrawRectAt(DrawRectList& list, std::int32_t index);
void RemoveDrawRects(DrawRectList& list);

}  // namespace orvane
