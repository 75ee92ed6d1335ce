// Height queries over fuzzed map, map difference and difference list files,
// at fuzzed cells of any map number: never a read outside a file, and a
// block the files do not hold has height 0.

#include <cstdlib>

#include "base/text.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/environment.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const int map = static_cast<std::int8_t>(in.U8()) % 6;  // includes numbers outside 0..3
  const int queries = in.U8() % 16;
  std::int16_t cells[16][2];
  for (int q = 0; q < queries; ++q) {
    cells[q][0] = in.S16();
    cells[q][1] = in.S16();
  }
  const std::uint8_t presence = in.U8();
  const std::string mapBytes = in.Bytes(in.U16() % 8192);
  const std::string difBytes = in.Bytes(in.U16() % 2048);
  const std::string listBytes = in.Bytes(in.remaining());

  const FileTable table(fuzz::FuzzClientDirectory());
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map < 0 ? -map % 4 : map % 4)];
  const auto name = [&](int slot) {
    const std::u16string path = table.Path(slot);
    return base::Utf16ToUtf8(path.substr(fuzz::FuzzClientDirectory().size()));
  };
  fuzz::WriteFuzzFile(name(set.mapFile), mapBytes, presence & 1);
  fuzz::WriteFuzzFile(name(set.mapDifferenceFile), difBytes, presence & 2);
  fuzz::WriteFuzzFile(name(set.mapDifferenceListFile), listBytes);
  ClientFiles files(platform::DefaultEnvironment());
  files.SetClientPath(fuzz::FuzzClientDirectory());

  for (int q = 0; q < queries; ++q) {
    const std::int16_t h = files.GetMapHeight(map, cells[q][0], cells[q][1]);
    if (h < -128 || h > 127) std::abort();
  }
  return 0;
}
