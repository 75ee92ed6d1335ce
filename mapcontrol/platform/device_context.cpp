/*
 * Keeps a bitmap surface in memory as tightly packed blue, green, red bytes. The constructor sizes
 * and fills the buffer, SetDIBitsToDevice clips a bitmap against it and copies the rows that
 * remain, and Pixel reads one pixel back in the byte order of the fill value. Bitmap rows are
 * padded and surface rows are not, so the two sides advance by different strides.
 */
#include "mapcontrol/platform/device_context.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvane::platform {

MemoryDeviceContext::MemoryDeviceContext(int width, int height, std::uint32_t fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
  // A surface whose byte count does not fit in a size_t cannot be had.
  std::size_t row = 0, bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(m_width), std::size_t{3}, &row) ||
      __builtin_mul_overflow(row, static_cast<std::size_t>(m_height), &bytes)) {
    throw std::bad_alloc();
  }
  m_bgr.resize(bytes);
  for (std::size_t i = 0; i < m_bgr.size(); i += 3) {
    m_bgr[i] = static_cast<std::uint8_t>(fill >> 16);
    m_bgr[i + 1] = static_cast<std::uint8_t>(fill >> 8);
    m_bgr[i + 2] = static_cast<std::uint8_t>(fill);
  }
}

void MemoryDeviceContext::SetDIBitsToDevice(int left, int top, int width, int height,
                                            const std::uint8_t* bits) {
  // Counted before the checks, so an empty or wholly clipped blit counts too.
  ++m_blits;
  if (bits == nullptr || width <= 0 || height <= 0) return;
  // Clip the destination rectangle first, then copy whole row spans.
  const long long x0 = std::max<long long>(left, 0);
  // The sum is taken in 64 bits, since left + width can exceed an int.
  const long long x1 = std::min<long long>(static_cast<long long>(left) + width, m_width);
  if (x0 >= x1) return;
  const int stride = DibStride(width);
  for (int row = 0; row < height; ++row) {
    const long long y = static_cast<long long>(top) + row;
    if (y < 0 || y >= m_height) continue;
    // With left -2 and width 5, x0 is 0 and x1 is 3: the copy skips 6 source bytes and takes 9.
    const std::uint8_t* src = bits + static_cast<std::size_t>(row) * stride + (x0 - left) * 3;
    std::uint8_t* dst = m_bgr.data() + (static_cast<std::size_t>(y) * m_width + x0) * 3;
    std::memcpy(dst, src, static_cast<std::size_t>(x1 - x0) * 3);
  }
}

std::uint32_t MemoryDeviceContext::Pixel(int x, int y) const {
  const std::uint8_t* p = m_bgr.data() + (static_cast<std::size_t>(y) * m_width + x) * 3;
  return p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
}

}  // namespace orvane::platform
