#pragma once
// Map files kept in the packed container of current clients, read through
// the same interface as plain map files: one segment per chunk, located by
// the chunks' lengths, so that blocks are found by arithmetic as in a plain
// file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mapcontrol/data/map_file_source.h"

namespace orvane {

// The container's name for the map file of the default file name
// `mapFileName` ("map0.mul" gives "map0LegacyMUL.uop"); empty for a name
// that is not "map<N>.mul".
std::u16string PackedMapFileName(std::u16string_view mapFileName);

// A map file read out of a container at the given path. The map number
// whose chunks make the map file is the one the container's file name
// tells, else the one whose chunk 0 the container holds. A file without the
// container's magic holds no map bytes. Stored chunks are read in place
// from the mapping; zlib chunks are decompressed into memory held with it.
class PackedMapFileSource final : public MapFileSource {
 public:
  bool Open(const std::u16string& path, OpenedMapFile& file) const override;
  std::size_t ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                     std::size_t count) const override;
};

// A map file set by a host: a container when the file starts with the
// container's magic, a plain map file otherwise.
class CustomMapFileSource final : public MapFileSource {
 public:
  bool Open(const std::u16string& path, OpenedMapFile& file) const override;
  std::size_t ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                     std::size_t count) const override;
};

}  // namespace orvane
