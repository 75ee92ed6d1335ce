// Drives a control with arbitrary automation calls, mouse messages, resizes
// and paints: any DISPID, any flags, any number and types of arguments,
// references included. Nothing may crash, leak or read outside memory.

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"

using namespace orvane;

namespace {

// Turns one input into a host size and then up to 64 steps against a single control, so the state
// one step leaves behind is what the next step meets. The first byte of a step, taken modulo 16,
// picks the action: 15 paints, 14 sends a mouse message, 13 resizes, and the rest make an Invoke
// call. Results and exception details are not examined.
constexpr int kMaxArgs = 8;

// Small bytes map straight to low ids, so known members come up often; 212 of the 256 byte values
// read four more bytes for an arbitrary id.
DISPID PickDispid(fuzz::FuzzInput& in) {
  const std::uint8_t b = in.U8();
  if (b < 32) return b;  // the members and a few beyond
  if (b < 40) return kDispidReadyState;
  if (b < 44) return kDispidPropertyPut;
  return in.S32();
}

Variant PickValue(fuzz::FuzzInput& in) {
  switch (in.U8() % 9) {
    case 0: return Variant::I2(in.S16());
    case 1: return Variant::I4(in.S32());
    case 2: {
      const std::uint8_t k = in.U8();
      if (k == 0) return Variant::R8(std::numeric_limits<double>::quiet_NaN());
      if (k == 1) return Variant::R8(std::numeric_limits<double>::infinity());
      // The divisor runs from 1 to 256, so it is never zero.
      return Variant::R8(static_cast<double>(in.S32()) / (1 + in.U8()));
    }
    case 3: return Variant::Str(in.Name(24));
    case 4: return Variant::Bool(in.U8() & 1);
    case 5: return Variant();
    case 6: return Variant::Null();
    case 7: return Variant::Missing();
    default: return Variant::Error(in.S32());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  HeadlessContainer host(std::make_unique<COrvaneCtrl>(), in.U8() * 2, in.U8() * 2);
  // A step begun on the last bytes still completes, because reads past the end give 0.
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    const std::uint8_t op = in.U8();
    if (op % 16 == 15) {
      platform::MemoryDeviceContext dc(host.GetPositionRect().Width(), host.GetPositionRect().Height());
      host.Paint(dc);
    } else if (op % 16 == 14) {
      host.SendMouseMessage(in.U8() % 12 + kWmMouseMove, in.U8(), in.S16(), in.S16());
    } else if (op % 16 == 13) {
      host.Resize(in.U16() % 260, in.U16() % 260);
      host.SetWindowed(in.U8() & 1);
    } else {
      const DISPID id = PickDispid(in);
      const std::uint16_t flags = in.U8() & 0x0F;
      const int argc = in.U8() % (kMaxArgs + 1);
      // Reference arguments point into these two arrays, slot i for argument i. They must outlive
      // the Invoke call and never move, hence fixed arrays outside the argument loop.
      std::array<std::int16_t, kMaxArgs> refI2{};
      std::array<Variant, kMaxArgs> refVariants;
      std::vector<Variant> args;
      for (int i = 0; i < argc; ++i) {
        const std::uint8_t kind = in.U8() % 4;
        if (kind == 0) {
          refI2[i] = in.S16();
          args.push_back(Variant::RefI2(&refI2[i]));
        } else if (kind == 1) {
          refVariants[i] = PickValue(in);
          args.push_back(Variant::RefVariant(&refVariants[i]));
        } else if (kind == 2 && (in.U8() & 7) == 0) {
          args.push_back(Variant::RefI2(nullptr));
        } else {
          args.push_back(PickValue(in));
        }
      }
      Variant result;
      ExceptionInfo excep;
      host.Invoke(id, flags, std::move(args), &result, &excep);
    }
  }
  return 0;
}
