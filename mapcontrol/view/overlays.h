#pragma once
// Overlays a host places on map cells: draw objects (markers of a fixed
// pixel size) and draw rects (rectangles of cells), each kind in an ordered
// list that owns its records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/malloc_allocated.h"

namespace orvane {

// Records come from malloc, so that `new (std::nothrow)` answers null when
// memory runs out.
class CDrawItem : public base::MallocAllocated {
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

// The records of one overlay kind, in index order. Removing the first or
// the last record moves no other; removing one in between moves the fewer
// of those before it and after it. Nothing here throws: adding reports
// that memory ran out instead, so a host that fills its memory with
// records gets an answer, not an exception the runtime may fail to raise
// (the list's storage comes from malloc, never from a throwing new).
template <typename T>
class OverlayList {
 public:
  class const_iterator {
   public:
    const_iterator(const OverlayList* list, std::size_t index) : m_list(list), m_index(index) {}
    const T* operator*() const { return (*m_list)[m_index]; }
    const_iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

   private:
    const OverlayList* m_list;
    std::size_t m_index;
  };

  OverlayList() = default;
  OverlayList(const OverlayList&) = delete;
  OverlayList& operator=(const OverlayList&) = delete;
  ~OverlayList() {
    clear();
    std::free(m_slots);
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T* operator[](std::size_t index) const { return m_slots[(m_head + index) & (m_capacity - 1)]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_size); }

  // Appends `record` and takes it; false, with `record` and the list as
  // they were, when memory for a larger list ran out.
  bool TryPushBack(std::unique_ptr<T>& record) noexcept {
    if (m_size == m_capacity && !Grow()) return false;
    Slot(m_size) = record.release();
    ++m_size;
    return true;
  }

  // Removes and destroys the record at `index` (< size()).
  void Erase(std::size_t index) noexcept {
    delete Slot(index);
    if (index < m_size - 1 - index) {
      for (std::size_t i = index; i > 0; --i) Slot(i) = Slot(i - 1);
      m_head = (m_head + 1) & (m_capacity - 1);
    } else {
      for (std::size_t i = index; i + 1 < m_size; ++i) Slot(i) = Slot(i + 1);
    }
    --m_size;
  }

  // Destroys every record, in index order.
  void clear() noexcept {
    for (std::size_t i = 0; i < m_size; ++i) delete Slot(i);
    m_size = 0;
    m_head = 0;
  }

 private:
  T*& Slot(std::size_t index) { return m_slots[(m_head + index) & (m_capacity - 1)]; }

  bool Grow() noexcept {
    const std::size_t capacity = m_capacity == 0 ? 16 : m_capacity * 2;
    if (capacity > SIZE_MAX / sizeof(T*)) return false;
    auto** slots = static_cast<T**>(std::malloc(capacity * sizeof(T*)));
    if (slots == nullptr) return false;
    for (std::size_t i = 0; i < m_size; ++i) slots[i] = Slot(i);
    std::free(m_slots);
    m_slots = slots;
    m_capacity = capacity;
    m_head = 0;
    return true;
  }

  T** m_slots = nullptr;
  std::size_t m_capacity = 0;  // 0 or a power of two
  std::size_t m_head = 0;      // the slot of index 0
  std::size_t m_size = 0;
};

using DrawObjectList = OverlayList<CDrawObject>;
using DrawRectList = OverlayList<CDrawRect>;

// The most records of each kind a control keeps: far above any real use,
// and low enough that a host adding them in a loop meets a refusal long
// before memory runs out. Past it an add is refused like any other
// (AddDrawObject and AddDrawRect return -1).
inline constexpr std::size_t kMaxDrawObjects = 1000000;
inline constexpr std::size_t kMaxDrawRects = 1000000;
// What an add returns when the list was not full but memory for the
// record ran out.
inline constexpr std::int32_t kOverlayOutOfMemory = -2;

// The list operations behind the automation methods. Each returns what the
// method returns; `*changed` tells whether the list changed (the control
// then invalidates). Removing all always counts as a change. An add to a
// full list returns -1, and kOverlayOutOfMemory when memory ran out.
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
