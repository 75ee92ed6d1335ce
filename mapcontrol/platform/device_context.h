#pragma once
// A surface that takes 24-bit top-down device-independent bitmaps.

#include <cstdint>
#include <vector>

namespace orvane::platform {

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  // Copies a bitmap of `width` x `height` pixels to the surface with its
  // top-left pixel at (left, top), as SetDIBitsToDevice does with a 24-bit
  // top-down DIB: each pixel is three bytes blue, green, red; rows run from
  // top to bottom, each padded to a multiple of 4 bytes. Pixels that fall
  // outside the surface are dropped.
  virtual void SetDIBitsToDevice(int left, int top, int width, int height,
                                 const std::uint8_t* bits) = 0;
};

// Bytes of one DIB row of `width` 24-bit pixels.
constexpr int DibStride(int width) { return (width * 3 + 3) & ~3; }

// A device context in memory, which tests and tools read back.
class MemoryDeviceContext : public DeviceContext {
 public:
  // A surface of width x height pixels, every one `fill` (0x00BBGGRR).
  MemoryDeviceContext(int width, int height, std::uint32_t fill = 0);

  void SetDIBitsToDevice(int left, int top, int width, int height,
                         const std::uint8_t* bits) override;

  int width() const { return m_width; }
  int height() const { return m_height; }
  // The pixel at (x, y) as 0x00BBGGRR (red in the low byte, as COLORREF).
  std::uint32_t Pixel(int x, int y) const;
  // All pixels, rows top-down without padding, 3 bytes each: blue, green, red.
  const std::vector<std::uint8_t>& bgr() const { return m_bgr; }
  // Number of SetDIBitsToDevice calls received.
  int blitCount() const { return m_blits; }

 private:
  int m_width;
  int m_height;
  int m_blits = 0;
  std::vector<std::uint8_t> m_bgr;
};

}  // namespace orvane::platform
