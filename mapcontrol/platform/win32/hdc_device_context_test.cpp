/*
 * Runs the shared device context contract against real GDI and checks a null handle apart from it.
 * The surface hands out a context that paints into a memory bitmap. Pixels are read back from the
 * bitmap's own bytes, so the checks do not depend on a GDI read call.
 */
#include "mapcontrol/platform/win32/hdc_device_context.h"

#include <gtest/gtest.h>

#include "mapcontrol/platform/device_context_contract.h"

namespace orvane::platform {
namespace {

using testing::DeviceContextContractTest;
using testing::Surface;
using testing::SurfaceMaker;

// A memory DC with a 24-bit top-down DIB section selected, whose bits are
// read back directly.
class GdiSurface : public Surface {
 public:
  GdiSurface(int width, int height, std::uint32_t fill)
      : m_width(width), m_dc(::CreateCompatibleDC(nullptr)), m_context(m_dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(m_dc, nullptr);
    EXPECT_NE(m_bitmap, nullptr);
    m_bits = static_cast<std::uint8_t*>(bits);
    // Kept for the destructor: a bitmap still selected into a device context cannot be deleted, so
    // the old one goes back first.
    m_previous = ::SelectObject(m_dc, m_bitmap);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = At(x, y);
        // The highest byte of the 24-bit `fill` comes first in memory: 0x112233 is stored as 11 22
        // 33, and Pixel puts it together again as 0x112233.
        p[0] = static_cast<std::uint8_t>(fill >> 16);
        p[1] = static_cast<std::uint8_t>(fill >> 8);
        p[2] = static_cast<std::uint8_t>(fill);
      }
    }
  }
  ~GdiSurface() override {
    ::SelectObject(m_dc, m_previous);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
  }

  DeviceContext& dc() override { return m_context; }
  // GDI may batch its calls, so they are flushed before the bits are read directly.
  std::uint32_t Pixel(int x, int y) override {
    ::GdiFlush();
    const std::uint8_t* p = At(x, y);
    return p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
  }

 private:
  std::uint8_t* At(int x, int y) { return m_bits + y * DibStride(m_width) + x * 3; }

  int m_width;
  // Declared before m_context, which is built from it.
  HDC m_dc;
  HdcDeviceContext m_context;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  std::uint8_t* m_bits = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Gdi, DeviceContextContractTest,
                         ::testing::Values(SurfaceMaker{
                             "Gdi",
                             [](int width, int height, std::uint32_t fill) {
                               return std::make_unique<GdiSurface>(width, height, fill);
                             }}),
                         testing::SurfaceName);

TEST(HdcDeviceContextTest, NullDeviceContextIsRefusedQuietly) {
  HdcDeviceContext dc(nullptr);
  // Three bytes of pixel and one that pads the row to four.
  const std::uint8_t pixel[4] = {1, 2, 3, 0};
  dc.SetDIBitsToDevice(0, 0, 1, 1, pixel);
  EXPECT_EQ(dc.hdc(), nullptr);
}

}  // namespace
}  // namespace orvane::platform
