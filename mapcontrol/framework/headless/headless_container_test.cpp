/*
 * Checks the headless host with a control that fills its bounds with red and fires an event on a
 * left click. Requests, events and default mouse messages travel from the control to the host, and
 * the tests read them back from the host's records. The click test also fixes the order: event
 * first, default handling second.
 */
#include "mapcontrol/framework/headless/headless_container.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A control that paints one colour and fires an event per left click.
class PaintControl : public COleControl {
 public:
  DispatchTable GetDispatchTable() const override { return {}; }
  EventTable GetEventTable() const override { return {}; }
  MessageTable GetMessageTable() const override;
  bool OnDraw(platform::DeviceContext* dc, const Rect& bounds, const Rect&) override {
    const int w = bounds.Width(), h = bounds.Height();
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(platform::DibStride(w)) * h, 0);
    // Pixels take three bytes with red last, and each row starts at a multiple of the stride. For
    // width 4, the red of pixel (3, 1) is at DibStride(4) + 11.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[y * platform::DibStride(w) + x * 3 + 2] = 0xFF;  // red
    dc->SetDIBitsToDevice(bounds.left, bounds.top, w, h, bits.data());
    SetModifiedFlag(false);
    return true;
  }
};

const MessageEntry kMessages[] = {
    {kWmLButtonDown,
     [](COleControl& c, std::uint32_t flags, Point p) {
       // The event goes out before the default handler below; the last test relies on that order.
       c.FireEvent(kDispidMouseDown, {Variant::I2(1), Variant::I2(static_cast<std::int16_t>(flags)),
                                      Variant::I4(p.x), Variant::I4(p.y)});
       // The base class passes the message to the site. Without this call the host would have no
       // default handling to record for a click.
       c.OnLButtonDown(flags, p);
     }},
};
MessageTable PaintControl::GetMessageTable() const { return kMessages; }

TEST(HeadlessContainerTest, SizeComesFromThePositionOrTheWindow) {
  HeadlessContainer host(std::make_unique<PaintControl>(), 40, 30);
  host.SetPosition(Rect{10, 20, 50, 50});
  // The rectangle holds edges, not a size: 50 - 10 and 50 - 20 give the 40 by 30 that the windowed
  // case reports from the origin.
  EXPECT_EQ(host.control().GetControlSizeRect(), (Rect{10, 20, 50, 50}));
  host.SetWindowed(true);
  EXPECT_EQ(host.control().GetControlSizeRect(), (Rect{0, 0, 40, 30}));
}

TEST(HeadlessContainerTest, RecordsRepaintRequestsAndPaints) {
  HeadlessContainer host(std::make_unique<PaintControl>(), 4, 2);
  host.control().InvalidateControl();
  host.control().InvalidateControl();
  // Requests are counted one by one, even while a repaint is already pending.
  EXPECT_EQ(host.repaintRequests(), 2);
  EXPECT_TRUE(host.repaintPending());
  platform::MemoryDeviceContext dc = host.PaintToMemory();
  EXPECT_FALSE(host.repaintPending());
  // The last pixel of the second row, so a wrong stride or a short fill would show. Red is the low
  // byte of the value.
  EXPECT_EQ(dc.Pixel(3, 1), 0x0000FFu);
}

TEST(HeadlessContainerTest, DeliversEventsThenTheDefaultHandler) {
  HeadlessContainer host(std::make_unique<PaintControl>(), 4, 2);
  std::vector<std::uint32_t> order;
  host.SetEventHandler([&](DISPID id, std::span<const Variant> args) {
    EXPECT_EQ(id, kDispidMouseDown);
    EXPECT_EQ(args.size(), 4u);
    EXPECT_TRUE(host.defaultMouseMessages().empty());  // the default runs after the event
    order.push_back(1);
  });
  EXPECT_TRUE(host.SendMouseMessage(kWmLButtonDown, kMkShift, 3, 1));
  // Proves that the callback ran; otherwise the checks inside it would be skipped without notice.
  EXPECT_EQ(order.size(), 1u);
  ASSERT_EQ(host.events().size(), 1u);
  // Argument 2 is the x coordinate, after the button and the key flags.
  EXPECT_EQ(host.events()[0].args[2], Variant::I4(3));
  EXPECT_EQ(host.defaultMouseMessages(), std::vector<std::uint32_t>{kWmLButtonDown});
  // A message without a handler goes to the default handling only.
  EXPECT_FALSE(host.SendMouseMessage(kWmMButtonDown, 0, 0, 0));
  EXPECT_EQ(host.events().size(), 1u);
}

}  // namespace
}  // namespace orvane
