/*
 * Adds and removes the records of two capped overlay lists, objects and rects. An add validates
 * its arguments and the list's size, allocates and fills a record, then hands it to Append, which
 * reports the new index. Removal works by value, by index or for the whole list; by value it
 * applies the same validation as the add and compares against the stored form. List order matters,
 * since drawing follows it and indexes refer to it.
 */
#include "mapcontrol/view/overlays.h"

namespace orvane {
namespace {

constexpr std::int32_t kMaxColour = 0xFFFFFF;

// The upper limit of 255 lets type and size be stored in 8 bits without loss.
bool ValidObject(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t size,
                 std::int32_t color) {
  return x >= 0 && y >= 0 && type >= 0 && type <= 255 && size >= 0 && size <= 255 && color >= 0 &&
         color <= kMaxColour;
}

// Mode has no upper limit here, unlike an object's type: 256 is accepted and stored as 0.
bool ValidRect(std::int16_t xleft, std::int16_t ytop, std::int16_t width, std::int16_t height,
               std::int16_t mode, std::int32_t color) {
  return xleft >= 0 && ytop >= 0 && width >= 0 && height >= 0 && mode >= 0 && color >= 0 &&
         color <= kMaxColour;
}

template <typename List>
bool RemoveAt(List& list, std::int32_t index) {
  // The size is compared as a signed 64-bit value, so the index is not converted to unsigned;
  // negative ones are rejected first.
  if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return false;
  list.Erase(static_cast<std::size_t>(index));
  return true;
}

// Appends `record` (null when its allocation failed) and returns its index.
template <typename T>
std::int32_t Append(OverlayList<T>& list, std::unique_ptr<T>& record, bool* changed) {
  // Reached before *changed is set, so a failed append leaves it false.
  if (!record || !list.TryPushBack(record)) return kOverlayOutOfMemory;
  *changed = true;
  return static_cast<std::int32_t>(list.size() - 1);
}

}  // namespace

std::int32_t AddDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                           std::int16_t size, std::int32_t color, bool* changed) {
  *changed = false;
  // Invalid arguments and a full list both return -1, before anything is allocated.
  if (!ValidObject(x, y, type, size, color) || list.size() >= kMaxDrawObjects) return -1;
  // The nothrow form yields null when memory runs out, which the next line turns into a return
  // code instead of an exception.
  std::unique_ptr<CDrawObject> record(new (std::nothrow) CDrawObject);
  if (!record) return kOverlayOutOfMemory;
  record->x = x;
  record->y = y;
  record->type = static_cast<std::uint8_t>(type);
  record->size = static_cast<std::uint8_t>(size);
  record->color = color;
  return Append(list, record, changed);
}

// Removes the first record equal in all five values. Duplicates are allowed, so later equal ones
// stay and need further calls.
bool RemoveDrawObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                      std::int16_t size, std::int32_t color) {
  if (!ValidObject(x, y, type, size, color)) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CDrawObject& o = *list[i];
    if (o.x == x && o.y == y && o.size == size && o.type == type && o.color == color) {
      list.Erase(i);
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
  if (!ValidRect(xleft, ytop, width, height, mode, color) || list.size() >= kMaxDrawRects) return -1;
  std::unique_ptr<CDrawRect> record(new (std::nothrow) CDrawRect);
  if (!record) return kOverlayOutOfMemory;
  record->left = xleft;
  record->top = ytop;
  // Added in 32 bits: 32767 + 32767 = 65534 would not fit in 16.
  record->right = static_cast<std::int32_t>(xleft) + width;
  record->bottom = static_cast<std::int32_t>(ytop) + height;
  record->mode = static_cast<std::uint8_t>(mode & 0xFF);  // only the low 8 bits are kept
  record->color = color;
  return Append(list, record, changed);
}

bool RemoveDrawRect(DrawRectList& list, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height, std::int16_t mode, std::int32_t color) {
  if (!ValidRect(x, y, width, height, mode, color)) return false;
  // Reduced as in AddDrawRect, so the arguments of an add also find its record: mode 256 matches a
  // stored 0.
  const auto storedMode = static_cast<std::uint8_t>(mode & 0xFF);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CDrawRect& r = *list[i];
    // Records hold edges, not sizes, so width and height are recovered by subtraction: left 2 and
    // right 6 match width 4.
    if (r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height &&
        r.mode == storedMode && r.color == color) {
      list.Erase(i);
      return true;
    }
  }
  return false;
}

bool RemoveDrawRectAt(DrawRectList& list, std::int32_t index) { return RemoveAt(list, index); }

void RemoveDrawRects(DrawRectList& list) { list.clear(); }

}  // namespace orvane
