// Loads a control from any byte string as its saved property stream. A
// refused stream leaves the control exactly as it was; an accepted one
// leaves the view within its limits. The first byte chooses whether the
// checksum is made right first, so that damaged entries behind a correct
// checksum are reached too.

#include <cstdlib>
#include <memory>
#include <vector>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/prop_stream_exchange.h"
#include "mapcontrol/host/orvane_ctrl.h"

using namespace orvane;

namespace {

struct Snapshot {
  std::int16_t map, x, y, zoom;
  bool statics;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const COrvaneCtrl& c) {
  return {c.GetMapFile(), c.GetXCenter(), c.GetYCenter(), c.GetZoomLevel(), c.GetDrawStatics()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) && bytes.size() >= kPropStreamHeaderSize) {
    const std::uint32_t crc = Crc32(std::span(bytes).subspan(kPropStreamHeaderSize));
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 64, 64);
  auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
  ctrl.SetCenter(100, 200);
  const Snapshot before = Take(ctrl);
  std::size_t consumed = 0;
  const HRESULT hr = LoadFromStream(ctrl, bytes, &consumed);
  const Snapshot after = Take(ctrl);
  if (Failed(hr)) {
    if (!(after == before)) std::abort();
    return 0;
  }
  if (consumed > bytes.size()) std::abort();
  if (after.zoom < -4 || after.zoom > 8) std::abort();
  if (const std::optional<MapSize> m = MapSizeOf(after.map)) {
    if (after.x < 0 || after.x >= m->width || after.y < 0 || after.y >= m->height) std::abort();
  }
  // What loaded saves again and loads to the same view.
  const std::vector<std::uint8_t> saved = SaveToStream(ctrl);
  HeadlessContainer again(std::make_unique<COrvaneCtrl>(), 64, 64);
  auto& copy = static_cast<COrvaneCtrl&>(again.control());
  if (Failed(LoadFromStream(copy, saved)) || !(Take(copy) == after)) std::abort();
  return 0;
}
