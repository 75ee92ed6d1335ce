#pragma once
// The byte count of a frame, checked: hosts paint into any bounds (printing
// asks for very large ones), and in a 32-bit process the product of width,
// height and 3 can exceed what a size_t holds.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvane {

// The bytes of a frame of `width` x `height` pixels, 3 each, rows without
// gaps; 0 when either is 0 or negative; nothing when the count does not fit
// in a size_t.
inline std::optional<std::size_t> FrameByteCount(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return std::size_t{0};
  std::size_t row = 0, bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(width), std::size_t{3}, &row)) return std::nullopt;
  if (__builtin_mul_overflow(row, static_cast<std::size_t>(height), &bytes)) return std::nullopt;
  return bytes;
}

}  // namespace orvane
