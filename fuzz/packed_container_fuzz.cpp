// The packed container reader over fuzzed containers: the table chain walk
// ends, no read goes outside the file, and every byte the layout supplies
// lies within the map file it describes.

#include <cstdlib>
#include <vector>

#include "mapcontrol/data/packed_container.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  const std::vector<std::uint8_t> file(data, data + size);
  SpanContainerBytes bytes(file);
  const std::vector<PackedEntry> entries = ReadPackedEntries(bytes);
  for (const PackedEntry& e : entries) {
    if (e.dataOffset > size || e.storedLength > size - e.dataOffset) std::abort();
  }
  const std::optional<int> number = PackedMapNumberOfEntries(entries);
  const PackedMapLayout layout = LayOutPackedMap(entries, number.value_or(0));
  std::vector<std::uint8_t> buffer(4096);
  for (const PackedChunk& chunk : layout.chunks) {
    // A record across the start of each chunk, and the chunk's first bytes.
    const std::uint64_t at = chunk.mapOffset >= 98 ? chunk.mapOffset - 98 : 0;
    const std::size_t got = ReadPackedMapBytes(bytes, layout, at, buffer.data(), 196);
    if (got > 196) std::abort();
    ReadPackedMapBytes(bytes, layout, chunk.mapOffset, buffer.data(), buffer.size());
  }
  return 0;
}
