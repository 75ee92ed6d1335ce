#include "mapcontrol/view/overlays.h"

namespace orvane {
namespace {

constexpr std::int32_t kMaxColor = 0xFFFFFF;

bool ValidObject(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t size,
                 std::int32_t color) {
  return x >= 0 && y >= 0 && type >= 0 && type <= 255 && size >= 0 && size <= 255 && color >= 0 &&
         color <= kMaxColor;
}

bool ValidRect(std::int16_t xleft, std::int16_t ytop, std::int16_t width, std::int16_t height,
               std::int16_t mode, std::int32_t color) {
  return xleft >= 0 && ytop >= 0 && width >= 0 && height >= 0 && mode >= 0 && color >= 0 &&
         color <= kMaxColor;
}

template <typename List>
bool RemoveAt(List& list, std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return false;
  list.erase(list.begin() + index);
  return true;
}

}  // namespace

std::int32_t AddDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                           std::int16_t size, std::int32_t color, bool* changed) {
  *changed = false;
  if (!ValidObject(x, y, type, size, color)) return -1;
  auto record = std::make_unique<CDrawObject>();
  record->x = x;
  record->y = y;
  record->type = static_cast<std::uint8_t>(type);
  record->size = static_cast<std::uint8_t>(size);
  record->color = color;
  const auto index = static_cast<std::int32_t>(list.size());
  list.push_back(std::move(record));
  *changed = true;
  return index;
}

bool RemoveDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                      std::int16_t size, std::int32_t color) {
  if (!ValidObject(x, y, type, size, color)) return false;
  for (auto it = list.begin(); it != list.end(); ++it) {
    const CDrawObject& o = **it;
    if (o.x == x && o.y == y && o.size == size && o.type == type && o.color == color) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

bool RemoveDrawObjectAt(DrawObjectList& list, std::int32_t index) { return RemoveAt(list, index); }

void RemoveDrawObjects(DrawObjectList& list) { list.clear(); }

std::int32_t AddDrawRect(DrawRectList& list, std::int16_t xleft, std::int16_t ytop,
                         std::int16_t width, std::int16_t height, std::int16_t mode,
                         std::int32_t color, bool* changed) {
  *changed = false;
  if (!ValidRect(xleft, ytop, width, height, mode, color)) return -1;
  auto record = std::make_unique<CDrawRect>();
  record->left = xleft;
  record->top = ytop;
  record->right = static_cast<std::int32_t>(xleft) + width;
  record->bottom = static_cast<std::int32_t>(ytop) + height;
  record->mode = static_cast<std::uint8_t>(mode & 0xFF);  // only the low 8 bits are kept
  record->color = color;
  const auto index = static_cast<std::int32_t>(list.size());
  list.push_back(std::move(record));
  *changed = true;
  return index;
}

bool RemoveDrawRect(DrawRectList& list, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height, std::int16_t mode, std::int32_t color) {
  if (!ValidRect(x, y, width, height, mode, color)) return false;
  const auto storedMode = static_cast<std::uint8_t>(mode & 0xFF);
  for (auto it = list.begin(); it != list.end(); ++it) {
    const CDrawRect& r = **it;
    if (r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height &&
        r.mode == storedMode && r.color == color) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

bool RemoveDrawRectAt(DrawRectList& list, std::int32_t index) { return RemoveAt(list, index); }

void RemoveDrawRects(DrawRectList& list) { list.clear(); }

}  // namespace orvane
