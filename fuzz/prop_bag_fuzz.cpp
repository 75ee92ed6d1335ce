// Loads a control from a property bag of fuzzed names, types and values, as
// a web page's parameter list could hold them. Loading never fails on a
// value and leaves the view within its limits.

#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_input.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/prop_bag_exchange.h"
#include "mapcontrol/host/orvane_ctrl.h"

using namespace orvane;

namespace {

const char16_t* const kNames[] = {u"DrawStatics", u"xCenter", u"yCenter", u"ZoomLevel",
                                  u"MapFile",     u"_Version", u"mapfile", u"XCENTER"};

Variant PickValue(fuzz::FuzzInput& in) {
  switch (in.U8() % 7) {
    case 0: return Variant::I2(in.S16());
    case 1: return Variant::I4(in.S32());
    case 2: return Variant::R8(static_cast<double>(in.S32()) / 7.0);
    case 3: return Variant::Bool(in.U8() & 1);
    case 4: return Variant::Null();
    case 5: return Variant();
    default: {
      // Parameter text: digits, signs, spaces and a few words.
      static const char16_t* const kTexts[] = {u"True", u"false", u" 12 ", u"-3", u"1e3", u"0x10", u""};
      if (in.U8() & 1) return Variant::Str(kTexts[in.U8() % 7]);
      std::u16string s;
      for (int n = in.U8() % 12; n > 0; --n) s.push_back(u"0123456789-+. eE"[in.U8() % 16]);
      return Variant::Str(s);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  MemoryPropertyBag bag;
  for (int n = in.U8() % 12; n > 0 && !in.empty(); --n) {
    const std::uint8_t pick = in.U8();
    const std::u16string name = pick < 200 ? kNames[pick % 8] : in.Name(12);
    bag.Write(name, PickValue(in));
  }
  HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 64, 64);
  auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
  if (Failed(LoadFromBag(ctrl, bag))) std::abort();
  const std::int16_t zoom = ctrl.GetZoomLevel();
  if (zoom < -4 || zoom > 8) std::abort();
  if (const std::optional<MapSize> m = MapSizeOf(ctrl.GetMapFile())) {
    if (ctrl.GetXCenter() < 0 || ctrl.GetXCenter() >= m->width || ctrl.GetYCenter() < 0 ||
        ctrl.GetYCenter() >= m->height)
      std::abort();
  }
  platform::MemoryDeviceContext dc(64, 64);
  host.Paint(dc);
  return 0;
}
