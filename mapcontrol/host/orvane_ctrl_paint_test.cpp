// Painting the control as a host does: composition only when the image is
// stale, the blit of the cached frame otherwise, and paints that fail.

#include <gtest/gtest.h>

#include <algorithm>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/platform/testing/test_environment.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using testing::ClientBuilder;
using testing::MapFileBuilder;
using testing::StaticsBuilder;

constexpr std::uint32_t kFill = 0x123456;  // the device context before painting
constexpr std::uint32_t kRed = 0x0000FF;   // radar entry 1, the tile of every cell

// Map 2 around cell (40, 40), whose files hold its first 60 block columns.
class PaintTest : public ::testing::Test {
 protected:
  PaintTest() {
    const std::uint32_t blocks = 60 * 200;
    m_client.Map("map2.mul", MapFileBuilder(blocks, {1, 0}))
        .Statics("staidx2.mul", "statics2.mul", StaticsBuilder(blocks))
        .RadarColours({0x0000, 0x7C00, 0x03E0});
  }

  std::unique_ptr<HeadlessContainer> NewControl(int width = 64, int height = 64) {
    auto h = std::make_unique<HeadlessContainer>(std::make_unique<COrvaneCtrl>(m_environment), width, height);
    EXPECT_EQ(h->Call(u"SetClientPath", {Variant::Str(m_client.ClientDirectory())}), kS_OK);
    EXPECT_EQ(h->Put(u"MapFile", Variant::I2(2)), kS_OK);
    EXPECT_EQ(h->Call(u"SetCenter", {Variant::I2(40), Variant::I2(40)}), kS_OK);
    return h;
  }
  static COrvaneCtrl& Ctrl(HeadlessContainer& h) { return static_cast<COrvaneCtrl&>(h.control()); }

  // Paints into a fresh context of the given size; returns the files opened.
  std::uint64_t Paint(HeadlessContainer& h, platform::MemoryDeviceContext& dc) {
    const std::uint64_t before = m_environment.opens();
    h.Paint(dc);
    return m_environment.opens() - before;
  }

  ClientBuilder m_client;
  platform::testing::TestEnvironment m_environment;
};

TEST_F(PaintTest, SecondPaintWithoutAChangeOnlyBlits) {
  auto h = NewControl();
  platform::MemoryDeviceContext first(64, 64, kFill), second(64, 64, kFill);
  EXPECT_EQ(Paint(*h, first), 6u);  // the six files of the map file set
  EXPECT_TRUE(Ctrl(*h).frameValid());
  EXPECT_TRUE(Ctrl(*h).IsModified()) << "a paint saves nothing";
  EXPECT_EQ(Paint(*h, second), 0u);
  EXPECT_EQ(second.blitCount(), 1);
  EXPECT_EQ(first.bgr(), second.bgr());
  EXPECT_EQ(second.Pixel(10, 10), kRed);
}

TEST_F(PaintTest, ResizeRecomposesAndAMoveOnlyBlits) {
  auto h = NewControl();
  platform::MemoryDeviceContext dc(200, 200, kFill);
  ASSERT_GT(Paint(*h, dc), 0u);

  h->SetPosition({100, 120, 164, 184});  // same size, new place
  platform::MemoryDeviceContext moved(200, 200, kFill);
  EXPECT_EQ(Paint(*h, moved), 0u);
  EXPECT_EQ(moved.Pixel(100, 120), kRed);
  EXPECT_EQ(moved.Pixel(99, 120), kFill);

  h->SetPosition({100, 120, 172, 184});  // wider
  platform::MemoryDeviceContext resized(200, 200, kFill);
  EXPECT_EQ(Paint(*h, resized), 6u);
  EXPECT_EQ(resized.Pixel(171, 150), kRed);
  EXPECT_TRUE(Ctrl(*h).frameValid());
  EXPECT_TRUE(Ctrl(*h).IsModified());
}

TEST_F(PaintTest, StripsBeyondTheMultiplesOfEightStayUnpainted) {
  auto h = NewControl(645, 483);
  platform::MemoryDeviceContext dc(645, 483, kFill);
  Paint(*h, dc);
  for (int y = 0; y < 483; ++y) {
    for (int x = 0; x < 645; ++x) {
      const bool painted = x < 640 && y < 480;
      ASSERT_EQ(dc.Pixel(x, y) != kFill, painted) << x << "," << y;
    }
  }
}

TEST_F(PaintTest, OverlaysAreDrawnIntoTheCachedFrame) {
  auto h = NewControl();
  // The origin cell is (8, 8); a green square of 3 x 3 pixels at (20, 20).
  Variant index;
  ASSERT_EQ(h->Call(u"AddDrawObject", {Variant::I2(28), Variant::I2(28), Variant::I2(2),
                                       Variant::I2(1), Variant::I4(0x00FF00)}, &index), kS_OK);
  ASSERT_EQ(h->Call(u"AddDrawRect", {Variant::I2(8), Variant::I2(8), Variant::I2(2), Variant::I2(0),
                                     Variant::I2(0), Variant::I4(0xFF0000)}), kS_OK);
  platform::MemoryDeviceContext dc(64, 64, kFill), again(64, 64, kFill);
  Paint(*h, dc);
  EXPECT_EQ(dc.Pixel(20, 20), 0x00FF00u);
  EXPECT_EQ(dc.Pixel(21, 21), 0x00FF00u);
  EXPECT_EQ(dc.Pixel(22, 22), kRed);
  EXPECT_EQ(dc.Pixel(2, 0), 0xFF0000u);
  EXPECT_EQ(dc.Pixel(3, 0), kRed);
  Paint(*h, again);
  EXPECT_EQ(again.bgr(), dc.bgr());
}

// A wide view at a small zoom level spans more cells than 16 bits hold;
// what the frame shows is worked out unwrapped, so the marker at the centre
// is drawn whatever the width (before, 4096 pixels at -4 lost it).
TEST_F(PaintTest, MarkersShowOnViewsOfAnyWidth) {
  constexpr std::uint32_t kGreen = 0x00FF00;
  const struct {
    int width;
    std::int16_t zoom;
  } cases[] = {{2048, -4}, {4096, -4}, {8192, -4}, {4096, -3}, {8192, -3}, {16384, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " pixels wide at zoom " << c.zoom);
    auto h = NewControl(c.width, 64);
    ASSERT_EQ(h->Put(u"ZoomLevel", Variant::I2(c.zoom)), kS_OK);
    Variant index;
    ASSERT_EQ(h->Call(u"AddDrawObject", {Variant::I2(40), Variant::I2(40), Variant::I2(2), Variant::I2(1),
                                         Variant::I4(kGreen)}, &index), kS_OK);
    platform::MemoryDeviceContext dc(c.width, 64, kFill);
    Paint(*h, dc);
    ASSERT_TRUE(Ctrl(*h).frameValid());
    // The centre cell's pixel, and the marker's 3 x 3 square around it.
    const int x = Ctrl(*h).MapToCtrlX(40), y = Ctrl(*h).MapToCtrlY(40);
    EXPECT_EQ(x, c.width / 2);
    EXPECT_EQ(y, 32);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(dc.Pixel(x + dx, y + dy), kGreen) << dx << "," << dy;
    }
    EXPECT_NE(dc.Pixel(x + 2, y), kGreen);
  }
}

// Keeps what a paint copies: its size and a copy of a few of its pixels.
class RecordingContext final : public platform::DeviceContext {
 public:
  void SetDIBitsToDevice(int left, int top, int width, int height, const std::uint8_t* bits) override {
    m_left = left, m_top = top, m_width = width, m_height = height, m_bits = bits;
    m_stride = platform::DibStride(width);
  }
  // Pixel (x, y) of the bitmap last copied, 0x00BBGGRR; read while the
  // control's frame is unchanged.
  std::uint32_t Pixel(int x, int y) const {
    const std::uint8_t* p = m_bits + static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  int m_left = -1, m_top = -1, m_width = 0, m_height = 0;
  std::size_t m_stride = 0;
  const std::uint8_t* m_bits = nullptr;
};

// A paint of more pixels than a frame may have composes and draws the
// top-left part of its image that fits, each pixel where the whole image
// has it; nothing beyond it is kept.
TEST_F(PaintTest, APaintLargerThanAFrameDrawsTheTopLeftPartThatFits) {
  constexpr int kWidth = 16384, kHeight = 8192;  // twice the pixels a frame may have
  constexpr std::uint32_t kGreen = 0x00FF00, kBlue = 0xFF0000;
  auto h = NewControl(kWidth, kHeight);
  // The centre cell (40, 40) is pixel (8192, 4096) of the whole image: a
  // marker two rows above it is inside the part that fits, one five rows
  // below it is not.
  ASSERT_EQ(Ctrl(*h).MapToCtrlX(40), 8192);
  ASSERT_EQ(Ctrl(*h).MapToCtrlY(38), 4094);
  Ctrl(*h).AddDrawObject(40, 38, 2, 1, kGreen);
  Ctrl(*h).AddDrawObject(40, 45, 2, 1, kBlue);
  RecordingContext dc;
  h->Paint(dc);
  ASSERT_TRUE(Ctrl(*h).frameValid());
  EXPECT_EQ(std::int64_t{dc.m_width} * dc.m_height, COrvaneCtrl::kMaxFramePixels);
  EXPECT_EQ(dc.m_width, kWidth) << "whole rows while they fit";
  EXPECT_EQ(dc.m_height, 4096);
  EXPECT_EQ(dc.m_left, 0);
  EXPECT_EQ(dc.m_top, 0);
  EXPECT_LE(Ctrl(*h).frame().size(), static_cast<std::size_t>(COrvaneCtrl::kMaxFramePixels) * 3);
  EXPECT_EQ(dc.Pixel(8192, 4094), kGreen);
  EXPECT_EQ(dc.Pixel(8193, 4095), kGreen);
  EXPECT_EQ(dc.Pixel(8192 - 2, 4094), kRed) << "the map's own tile beside the marker";
}

TEST_F(PaintTest, MissingStaticsFileDrawsNothingUntilItIsThere) {
  auto h = NewControl();  // statics are off, and the file is needed all the same
  m_client.Remove("statics2.mul");
  platform::MemoryDeviceContext dc(64, 64, kFill);
  h->ResetCounters();
  EXPECT_EQ(Paint(*h, dc), 6u);
  EXPECT_EQ(dc.blitCount(), 0);
  EXPECT_EQ(dc.Pixel(10, 10), kFill);
  EXPECT_FALSE(Ctrl(*h).frameValid());
  EXPECT_TRUE(Ctrl(*h).IsModified());
  // The control says which file it missed, and told its environment.
  EXPECT_EQ(Ctrl(*h).LastFailure().path(), m_client.PathOf("statics2.mul"));
  EXPECT_NE(Ctrl(*h).LastFailure().systemError(), 0u);
  const auto& failures = m_environment.failures();
  EXPECT_NE(std::find(failures.begin(), failures.end(), Ctrl(*h).LastFailure()), failures.end());

  m_client.File("statics2.mul", {});  // the next paint tries again
  Paint(*h, dc);
  EXPECT_EQ(dc.Pixel(10, 10), kRed);
  EXPECT_TRUE(Ctrl(*h).frameValid());
}

TEST_F(PaintTest, MissingMapDifferenceFileWithAnEmptyListDraws) {
  auto h = NewControl();
  ASSERT_TRUE(Ctrl(*h).differenceLists().map[2].empty());
  platform::MemoryDeviceContext dc(64, 64, kFill);
  Paint(*h, dc);
  EXPECT_EQ(dc.Pixel(10, 10), kRed);
}

TEST_F(PaintTest, PatchedBlockFromTheClientsDifferenceFiles) {
  MapFileBuilder patch(1, {2, 0});
  m_client.Map("mapdif2.mul", patch).DifferenceList("mapdifl2.mul", {1 * 200 + 2});  // block (1, 2)
  auto h = NewControl();
  platform::MemoryDeviceContext dc(64, 64, kFill);
  Paint(*h, dc);
  EXPECT_EQ(dc.Pixel(3, 11), 0x00FF00u);  // cell (11, 19)
  EXPECT_EQ(dc.Pixel(3, 7), kRed);
}

// Containers read the modified flag to decide about saving: only saving,
// loading or starting anew clear it, never a paint.
TEST_F(PaintTest, APaintLeavesTheModifiedFlagAsItIs) {
  auto h = NewControl();
  platform::MemoryDeviceContext dc(64, 64, kFill);
  Ctrl(*h).SetModifiedFlag(false);  // as saved
  Paint(*h, dc);
  EXPECT_FALSE(Ctrl(*h).IsModified());
  ASSERT_EQ(h->Put(u"ZoomLevel", Variant::I2(1)), kS_OK);
  EXPECT_TRUE(Ctrl(*h).IsModified());
  Paint(*h, dc);
  EXPECT_TRUE(Ctrl(*h).frameValid());
  EXPECT_TRUE(Ctrl(*h).IsModified());
  // A resize recomposes, and changes nothing a host saves either way: a
  // control loaded and then painted at its size is still unmodified.
  Ctrl(*h).SetModifiedFlag(false);
  h->SetPosition({0, 0, 48, 48});
  EXPECT_EQ(Paint(*h, dc), 6u);
  EXPECT_TRUE(Ctrl(*h).frameValid());
  EXPECT_FALSE(Ctrl(*h).IsModified());
}

TEST_F(PaintTest, ControlNarrowerThanEightPixels) {
  auto h = NewControl(7, 64);
  platform::MemoryDeviceContext dc(7, 64, kFill);
  Paint(*h, dc);
  EXPECT_TRUE(Ctrl(*h).frameValid());
  EXPECT_TRUE(Ctrl(*h).IsModified());
  EXPECT_TRUE(Ctrl(*h).frame().empty());
  EXPECT_EQ(dc.Pixel(3, 3), kFill);
}

// The pool is as big as the environment says the machine is, at most four.
TEST_F(PaintTest, WorkerPoolIsSizedByTheEnvironmentsProcessorCount) {
  for (const auto& c : {std::pair{1, 1}, std::pair{3, 3}, std::pair{9, WorkerPool::kMaxThreads}}) {
    SCOPED_TRACE(c.first);
    m_environment.SetUsableProcessorCount(c.first);
    auto h = NewControl(64, 64);
    platform::MemoryDeviceContext dc(64, 64, kFill);
    Paint(*h, dc);
    ASSERT_NE(Ctrl(*h).workers(), nullptr);
    EXPECT_EQ(Ctrl(*h).workers()->Threads(), c.second);
  }
}

// The worker pool comes with the first composition; its threads only with a
// frame big enough to share, and as many as the machine gives the process,
// at most four. The frame is the same as on one thread.
TEST_F(PaintTest, WorkerPoolComesWithTheFirstCompositionAndItsThreadsWithABigFrame) {
  auto h = NewControl(1024, 768);
  EXPECT_EQ(Ctrl(*h).workers(), nullptr);
  platform::MemoryDeviceContext small(64, 64, kFill);
  h->SetPosition({0, 0, 64, 64});
  Paint(*h, small);
  ASSERT_NE(Ctrl(*h).workers(), nullptr);
  EXPECT_EQ(Ctrl(*h).workers()->StartedThreads(), 0);
  const int threads = Ctrl(*h).workers()->Threads();
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, WorkerPool::kMaxThreads);

  // Zoom level 0 around block (60, 100): 124 x 96 blocks of 64 samples in
  // view, of which the files hold columns 0 to 59.
  EXPECT_EQ(h->Call(u"SetCenter", {Variant::I2(480), Variant::I2(800)}), kS_OK);
  h->SetPosition({0, 0, 1024, 768});
  platform::MemoryDeviceContext big(1024, 768, kFill);
  Paint(*h, big);
  EXPECT_EQ(Ctrl(*h).workers()->StartedThreads(), threads - 1);
  EXPECT_EQ(big.Pixel(500, 400), kRed);
  const ViewGeometry g = Ctrl(*h).view().ComputeViewGeometry(1024, 768);
  const int firstAbsent = (60 - g.originBlockX) * 8;
  EXPECT_EQ(big.Pixel(firstAbsent - 1, 400), kRed);
  EXPECT_EQ(big.Pixel(firstAbsent, 400), 0u);
}

}  // namespace
}  // namespace orvane
