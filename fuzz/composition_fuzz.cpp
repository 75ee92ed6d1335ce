// A whole composition over a fuzzed client folder: map, static index,
// statics, difference files and lists of any length and contents, any view
// and zoom level, statics on. The control paints through its real files;
// the frame must equal the plain step-by-step composition of the same
// bytes, and nothing may read outside a mapping.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/text.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/view/composition_reference.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const int map = in.U8() % 4;
  // Near the map's origin, where the short files hold blocks.
  const auto x = static_cast<std::int16_t>(in.U16() % 512);
  const auto y = static_cast<std::int16_t>(in.U16() % 512);
  const std::int16_t zoom = static_cast<std::int8_t>(in.U8()) % 10;
  const bool statics = (in.U8() & 3) != 0;
  const int width = in.U8() + 1, height = in.U8() + 1;

  // The eight files of the map's set; a file may also be absent.
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
  const int slots[8] = {set.mapFile, set.staticIndexFile, set.staticsFile,
                        set.mapDifferenceFile, set.staticsDifferenceFile,
                        set.staticIndexDifferenceFile, set.mapDifferenceListFile,
                        set.staticsDifferenceListFile};
  static const std::size_t kMaxLength[8] = {1 << 15, 1 << 13, 1 << 12, 1 << 12,
                                            1 << 12, 1 << 12, 1 << 9,  1 << 9};
  const FileTable names(u"");
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t presence = in.U8();
    const std::string bytes = in.Bytes(in.U16() % kMaxLength[i]);
    fuzz::WriteFuzzFile(base::Utf16ToUtf8(names.Path(slots[i])), bytes, presence != 0xFF);
  }

  // Distinct colours for every tile and item, written once.
  static const bool coloured = [] {
    std::string colours(2 * 65536, '\0');
    for (std::size_t i = 0; i < 65536; ++i) {
      const auto v = static_cast<std::uint16_t>((i * 2654435761u) >> 17);
      colours[2 * i] = static_cast<char>(v & 0xFF);
      colours[2 * i + 1] = static_cast<char>(v >> 8);
    }
    fuzz::WriteFuzzFile("radarcol.mul", colours);
    return true;
  }();
  (void)coloured;

  HeadlessContainer host(std::make_unique<COrvaneCtrl>(), width, height);
  auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
  ctrl.SetClientPath(fuzz::FuzzClientDirectory());
  ctrl.SetMapFile(static_cast<std::int16_t>(map));
  ctrl.SetCenter(x, y);
  ctrl.SetZoomLevel(zoom);
  ctrl.SetDrawStatics(statics);
  platform::MemoryDeviceContext dc(width, height);
  host.Paint(dc);

  // The same view composed plainly from the same files.
  const ViewGeometry geometry = ctrl.view().ComputeViewGeometry(width, height);
  std::vector<std::uint8_t> plain;
  const std::optional<OpenedMapFileSet> files = ctrl.clientFiles().OpenMapFileSet(map);
  const bool composed = files.has_value();
  if (files) {
    reference::ComposeMapImagePlain(
        ctrl.view(), geometry, files->bytes(),
        CompositionSources{files->mapDifferences(), files->staticsDifferences(), ctrl.radarColours()}, plain);
  }
  if (composed != ctrl.frameValid()) std::abort();
  if (composed && !std::ranges::equal(plain, ctrl.frame())) std::abort();
  return 0;
}
