// Loads any difference list file and checks what the lookups then answer:
// the list is sorted without duplicates, every listed block of the map is
// found at its last position in the file, and nothing else is found.

#include <cstdlib>
#include <map>

#include "fuzz/fuzz_files.h"
#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/platform/environment.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string path = fuzz::WriteFuzzFile("list.mul", bytes);
  // With the block count of each map: blocks beyond it are not listed.
  for (const MapFileSet& set : kMapFileSets) {
    const std::uint32_t blockCount = set.blockCount();
    DifferenceList list;
    static const std::unique_ptr<platform::FileSystem> files = platform::NewSystemFileSystem();
    LoadDifferenceList(*files, path, list, blockCount);

    std::map<std::uint32_t, std::int32_t> last;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      const std::uint32_t block = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                  (static_cast<std::uint32_t>(data[i + 3]) << 24);
      if (block < blockCount) last[block] = static_cast<std::int32_t>(i / 4);
    }
    if (list.size() != last.size()) std::abort();
    for (std::size_t i = 1; i < list.size(); ++i)
      if (!(list[i - 1].blockNumber < list[i].blockNumber)) std::abort();
    for (const auto& [block, position] : last) {
      if (FindDifferencePosition(list, block) != position) std::abort();
      if (last.count(block + 1) == 0 && FindDifferencePosition(list, block + 1) != -1) std::abort();
    }
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      const std::uint32_t block = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                  (static_cast<std::uint32_t>(data[i + 3]) << 24);
      if (block >= blockCount && FindDifferencePosition(list, block) != -1) std::abort();
    }
    ClearDifferenceList(list);
    if (FindDifferencePosition(list, 0) != -1) std::abort();
  }
  return 0;
}
