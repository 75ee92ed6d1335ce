#pragma once
// The map file of a slot a host has set: read by its content, as a packed
// container when it starts with the container's magic, as a plain map file
// otherwise. A host's path never falls back to another file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/data/packed_map_file.h"

namespace orvane {

class CustomMapFileSource final : public MapFileSource {
 public:
  explicit CustomMapFileSource(platform::FileSystem& files) : m_files(files), m_packed(files) {}
  base::Status Open(const std::u16string& path, OpenedMapFile& file) const override;
  std::size_t ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                     std::size_t count, base::Status* failure) const override;

 private:
  platform::FileSystem& m_files;
  PackedMapFileSource m_packed;
};

}  // namespace orvane
