// Loads any radar colour file: entries come from the first 65,536 values,
// values the file does not hold are 0, black.

#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_files.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/platform/environment.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFuzzFile("radarcol.mul", std::string_view(reinterpret_cast<const char*>(data), size));
  auto table = std::make_unique<RadarColourTable>();
  table->fill(0xDEADBEEF);
  static const std::unique_ptr<platform::FileSystem> files = platform::NewSystemFileSystem();
  LoadRadarColours(*files, fuzz::FuzzClientDirectory(), *table);
  for (std::size_t i = 0; i < kRadarColourCount; ++i) {
    // The file is read into a zeroed buffer, so an odd last byte is a low byte.
    const std::uint16_t low = 2 * i < size ? data[2 * i] : 0;
    const std::uint16_t high = 2 * i + 1 < size ? data[2 * i + 1] : 0;
    const auto value = static_cast<std::uint16_t>(low | (high << 8));
    if ((*table)[i] != ConvertRadarColour(value)) std::abort();
  }
  return 0;
}
