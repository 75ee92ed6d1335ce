#pragma once
// A growable array that reports running out of memory instead of throwing.
// Its storage comes from malloc, never from operator new: where a call of a
// host may meet an exhausted heap, the answer must be a result the caller
// can pass on (E_OUTOFMEMORY), because raising std::bad_alloc then needs
// memory of its own and cannot be relied on (the 32-bit runtime ends the
// process instead). For trivially copyable elements only; every operation
// that allocates returns false, leaving the buffer as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace orvane::base {

template <typename T>
class FallibleBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

 public:
  FallibleBuffer() = default;
  FallibleBuffer(const FallibleBuffer&) = delete;
  FallibleBuffer& operator=(const FallibleBuffer&) = delete;
  FallibleBuffer(FallibleBuffer&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)) {}
  FallibleBuffer& operator=(FallibleBuffer&& other) noexcept {
    if (this != &other) {
      std::free(m_data);
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
      m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
  }
  ~FallibleBuffer() { std::free(m_data); }

  T* data() noexcept { return m_data; }
  const T* data() const noexcept { return m_data; }
  std::size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  std::size_t capacity() const noexcept { return m_capacity; }
  T& operator[](std::size_t i) noexcept { return m_data[i]; }
  const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
  T* begin() noexcept { return m_data; }
  T* end() noexcept { return m_data + m_size; }
  const T* begin() const noexcept { return m_data; }
  const T* end() const noexcept { return m_data + m_size; }
  std::span<T> span() noexcept { return {m_data, m_size}; }
  std::span<const T> span() const noexcept { return {m_data, m_size}; }

  // Room for `capacity` elements without another allocation.
  bool TryReserve(std::size_t capacity) noexcept {
    if (capacity <= m_capacity) return true;
    if (capacity > SIZE_MAX / sizeof(T)) return false;
    void* grown = std::realloc(m_data, capacity * sizeof(T));
    if (grown == nullptr) return false;
    m_data = static_cast<T*>(grown);
    m_capacity = capacity;
    return true;
  }

  // `size` elements; new ones are `fill`.
  bool TryResize(std::size_t size, const T& fill = T{}) noexcept {
    if (!TryReserve(size)) return false;
    for (std::size_t i = m_size; i < size; ++i) m_data[i] = fill;
    m_size = size;
    return true;
  }

  bool TryAppend(const T* values, std::size_t count) noexcept {
    if (count > SIZE_MAX - m_size) return false;
    if (!TryGrowFor(m_size + count)) return false;
    if (count > 0) std::memcpy(m_data + m_size, values, count * sizeof(T));
    m_size += count;
    return true;
  }
  bool TryAppend(std::span<const T> values) noexcept { return TryAppend(values.data(), values.size()); }
  bool TryPushBack(const T& value) noexcept { return TryAppend(&value, 1); }

  // The buffer's contents become `values`.
  bool TryAssign(std::span<const T> values) noexcept {
    if (!TryReserve(values.size())) return false;
    if (!values.empty()) std::memmove(m_data, values.data(), values.size() * sizeof(T));
    m_size = values.size();
    return true;
  }

  // Removes the element at `index` (< size()); the later ones move down.
  void Erase(std::size_t index) noexcept {
    std::memmove(m_data + index, m_data + index + 1, (m_size - index - 1) * sizeof(T));
    --m_size;
  }
  void clear() noexcept { m_size = 0; }

 private:
  // Grows geometrically, so that appending one at a time stays linear.
  bool TryGrowFor(std::size_t needed) noexcept {
    if (needed <= m_capacity) return true;
    std::size_t capacity = m_capacity < 8 ? 8 : m_capacity;
    while (capacity < needed) capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    return TryReserve(capacity) || TryReserve(needed);
  }

  T* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

}  // namespace orvane::base
