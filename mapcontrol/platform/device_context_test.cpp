/*
 * Checks that a bitmap lands on a surface pixel for pixel, clipped at the edges and without its
 * row padding. The parameterised tests get a surface from a SurfaceMaker, blit what MakeDib builds
 * and compare the result with SourceColour, so the expected picture is computed and not stored.
 * They run here on a MemoryDeviceContext wrapped as a Surface; the plain tests at the end cover
 * its blit count, raw rows and empty surface. DibStride is tested against written-out values,
 * because MakeDib itself relies on it.
 */
#include "mapcontrol/platform/device_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapcontrol/platform/device_context_contract.h"

namespace orvane::platform {
namespace {

using testing::DeviceContextContractTest;
using testing::Surface;
using testing::SurfaceMaker;

// The three channels differ, so a swap of red and blue shows. No source pixel can equal this
// colour: their green is 12y + 2, which leaves 2 when divided by 4, while 0x60 leaves 0.
constexpr std::uint32_t kFill = 0x00306090;
constexpr int kSurfaceWidth = 7;
constexpr int kSurfaceHeight = 5;

// Pixel (x, y) of the test bitmaps: every pixel and every channel differs.
std::uint32_t SourceColour(int x, int y) {
  // Pixel (2, 1) has red 27, green 14 and blue 20, which makes 0x00140E1B.
  const auto channel = [](int v) { return static_cast<std::uint32_t>(v) & 0xFF; };
  return channel(x * 13 + 1) | (channel(y * 12 + 2) << 8) | (channel(x * 5 + y * 7 + 3) << 16);
}

// A 24-bit top-down DIB of width x height, its row padding filled with noise
// that must never reach the surface.
std::vector<std::uint8_t> MakeDib(int width, int height) {
  const int stride = DibStride(width);
  // A row of 3 pixels has 9 colour bytes in a stride of 12, so its last 3 bytes keep the noise
  // value.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = SourceColour(x, y);
      std::uint8_t* p = bits.data() + y * stride + x * 3;
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
    }
  }
  return bits;
}

// Expects the bitmap's colours inside the given rectangle and kFill elsewhere; the rectangle may
// reach past the surface. ASSERT_EQ leaves this function at the first wrong pixel, but the calling
// test goes on to its next case.
void ExpectSurface(Surface& surface, int left, int top, int width, int height) {
  for (int y = 0; y < kSurfaceHeight; ++y) {
    for (int x = 0; x < kSurfaceWidth; ++x) {
      const bool inside = x >= left && x < left + width && y >= top && y < top + height;
      const std::uint32_t want = inside ? SourceColour(x - left, y - top) : kFill;
      ASSERT_EQ(surface.Pixel(x, y), want) << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(DibStrideTest, RowsArePaddedToFourBytes) {
  const struct {
    int width, stride;
  } cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {8, 24}, {1024, 3072}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Width 5 needs 15 bytes: 15 + 3 is 18, and clearing the low two bits gives 16.
    EXPECT_EQ(DibStride(c.width), c.stride);
  }
}

TEST_P(DeviceContextContractTest, BlitsLandPixelExactAndClipped) {
  const struct {
    int left, top, width, height;
  } cases[] = {
      {0, 0, kSurfaceWidth, kSurfaceHeight},  // the whole surface
      {2, 1, 3, 2},                           // inside, 9-byte rows with padding
      {1, 1, 4, 3},                           // rows without padding
      {3, 0, 1, 5},                           // one column
      {-2, -1, 5, 3},                         // over the top-left corner
      {5, 3, 4, 4},                           // over the bottom-right corner
      {-1, 2, 9, 1},                          // wider than the surface
      {2, -3, 2, 10},                         // taller than the surface
      {-5, 0, 5, 2},                          // just left of it
      {0, kSurfaceHeight, 3, 3},              // just below it
      {-9, -9, 20, 20},                       // covering it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "blit " << c.width << "x" << c.height << " at ("
                                      << c.left << ", " << c.top << ")");
    // A new surface for each case, so that pixels left by an earlier blit cannot pass for correct
    // ones.
    auto surface = GetParam().make(kSurfaceWidth, kSurfaceHeight, kFill);
    const auto bits = MakeDib(c.width, c.height);
    surface->dc().SetDIBitsToDevice(c.left, c.top, c.width, c.height, bits.data());
    // For the 5x3 blit at (-2, -1), surface pixel (0, 0) has to show source pixel (2, 1); columns
    // 0 to 2 of rows 0 and 1 are covered and the rest stays kFill.
    ExpectSurface(*surface, c.left, c.top, c.width, c.height);
  }
}

TEST_P(DeviceContextContractTest, LaterBlitsOverwriteEarlierOnes) {
  auto surface = GetParam().make(kSurfaceWidth, kSurfaceHeight, kFill);
  const auto big = MakeDib(kSurfaceWidth, kSurfaceHeight);
  const auto small = MakeDib(2, 2);
  surface->dc().SetDIBitsToDevice(0, 0, kSurfaceWidth, kSurfaceHeight, big.data());
  // The small bitmap starts again at source pixel (0, 0), with red 1, where the big one has red 53
  // at (4, 2), so a lost second blit is noticed.
  surface->dc().SetDIBitsToDevice(4, 2, 2, 2, small.data());
  for (int y = 0; y < kSurfaceHeight; ++y) {
    for (int x = 0; x < kSurfaceWidth; ++x) {
      const bool inSmall = x >= 4 && x < 6 && y >= 2 && y < 4;
      ASSERT_EQ(surface->Pixel(x, y), inSmall ? SourceColour(x - 4, y - 2) : SourceColour(x, y))
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST_P(DeviceContextContractTest, EmptyBlitsChangeNothing) {
  // One valid buffer serves the cases, since MakeDib cannot be given a negative size. Each case
  // then has a single reason to be ignored.
  const auto bits = MakeDib(3, 3);
  const struct {
    int width, height;
    const std::uint8_t* bits;
  } cases[] = {{0, 3, bits.data()}, {3, 0, bits.data()}, {-3, 3, bits.data()},
               {3, -3, bits.data()}, {3, 3, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    auto surface = GetParam().make(kSurfaceWidth, kSurfaceHeight, kFill);
    surface->dc().SetDIBitsToDevice(1, 1, c.width, c.height, c.bits);
    // An empty rectangle contains no pixel, so the whole surface is expected to be kFill.
    ExpectSurface(*surface, 0, 0, 0, 0);
  }
}

// Owns the context it hands out by reference, so dc() is valid only while this surface lives.
class MemorySurface : public Surface {
 public:
  MemorySurface(int width, int height, std::uint32_t fill) : m_dc(width, height, fill) {}
  DeviceContext& dc() override { return m_dc; }
  std::uint32_t Pixel(int x, int y) override { return m_dc.Pixel(x, y); }

 private:
  MemoryDeviceContext m_dc;
};

// The TEST_P cases run once for each maker listed here. SurfaceName puts the maker's name into the
// test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Memory, DeviceContextContractTest,
                         ::testing::Values(SurfaceMaker{
                             "Memory",
                             [](int width, int height, std::uint32_t fill) {
                               return std::make_unique<MemorySurface>(width, height, fill);
                             }}),
                         testing::SurfaceName);

TEST(MemoryDeviceContextTest, CountsBlitsAndExposesRows) {
  MemoryDeviceContext dc(2, 1, 0x00112233);
  EXPECT_EQ(dc.width(), 2);
  EXPECT_EQ(dc.height(), 1);
  EXPECT_EQ(dc.bgr(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x11, 0x22, 0x33}));
  // One pixel and one byte of padding, as a row of width 1 has a stride of 4.
  const std::uint8_t pixel[4] = {1, 2, 3, 0};
  dc.SetDIBitsToDevice(1, 0, 1, 1, pixel);
  // Lies wholly outside the 2x1 surface: it is counted but changes no byte.
  dc.SetDIBitsToDevice(5, 5, 1, 1, pixel);
  EXPECT_EQ(dc.blitCount(), 2);
  EXPECT_EQ(dc.bgr(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 1, 2, 3}));
}

TEST(MemoryDeviceContextTest, NegativeSizeMakesAnEmptySurface) {
  MemoryDeviceContext dc(-4, 3);
  EXPECT_EQ(dc.width(), 0);
  EXPECT_TRUE(dc.bgr().empty());
  const std::uint8_t pixel[4] = {};
  // With a surface width of 0 the clipped span is empty, so the blit returns before it touches the
  // buffer.
  dc.SetDIBitsToDevice(0, 0, 1, 1, pixel);
}

}  // namespace
}  // namespace orvane::platform
