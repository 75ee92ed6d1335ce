#pragma once
// Writes map files into the packed container of current clients, laid out
// the way a reader must not take for granted: chunks shuffled in the tables
// and, differently, in the file, several table blocks each followed by the
// data it lists, unused entries, a data header in front of every chunk.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orvane::tools {

struct PackOptions {
  std::uint32_t chunkLength = 4096 * 196;  // bytes per chunk; the last is shorter
  std::uint32_t tableCapacity = 100;       // entries per table block; the last is padded
  std::uint32_t dataHeaderLength = 12;     // bytes in front of each chunk's data, not zero
  bool zlib = false;                       // compress the chunks (flag 1)
  std::uint32_t seed = 1;                  // the shuffles
};

// One entry as it goes into the tables; PackEntries writes each `data`
// (compressed when `zlib`) and lists it under `name`.
struct PackedFileEntry {
  std::string name;
  std::vector<std::uint8_t> data;
};

// A whole container of `entries`.
std::vector<std::uint8_t> PackEntries(const std::vector<PackedFileEntry>& entries,
                                      const PackOptions& options = {});

// The chunks of map file `mapFile` of map `mapNumber`, named as readers look
// for them, `options.chunkLength` bytes each.
std::vector<PackedFileEntry> MapFileChunks(std::span<const std::uint8_t> mapFile, int mapNumber,
                                           const PackOptions& options = {});

// The container of one map file.
std::vector<std::uint8_t> PackMapFile(std::span<const std::uint8_t> mapFile, int mapNumber,
                                      const PackOptions& options = {});

// A hostile container: `entryCount` entries named chunks 0, 1, 2, ... of map
// `mapNumber`, every one listing the same zlib stream of `chunk` (a small
// file that claims entryCount times the chunk's length).
std::vector<std::uint8_t> PackSharedStream(int mapNumber, std::uint32_t entryCount,
                                           std::span<const std::uint8_t> chunk);

// "map<N>LegacyMUL.uop", the name current clients give the container.
std::string PackedMapFileName(int mapNumber);

}  // namespace orvane::tools
