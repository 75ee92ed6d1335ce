#pragma once
// Map files kept in the packed container of current clients, read through
// the same interface as plain map files: one segment per chunk, located by
// the chunks' lengths, so that blocks are found by arithmetic as in a plain
// file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/file_info.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane {

// The chunk layouts of the last few containers read, each kept while its
// file's size and modification time stay the same, so that a composition
// or a height query does not walk the tables again. For use on one thread.
class PackedLayoutCache {
 public:
  // The layout of the map file in the container at `path`, opened as
  // `container` with the stamp `stamp`; read from the container when not
  // cached (and cached when the stamp is known).
  const PackedMapLayout& Get(const std::u16string& path, const std::optional<platform::FileStamp>& stamp,
                             ContainerBytes& container);
  // Drops the layout kept for `path`; a layout Get gave for it is gone then.
  void Forget(const std::u16string& path);

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    std::u16string path;
    platform::FileStamp stamp;
    PackedMapLayout layout;
  };
  std::vector<Entry> m_entries;  // the most recently read last
  PackedMapLayout m_uncached;
};

// A map file read out of a container at the given path. The map number
// whose chunks make the map file is the one the container's file name
// tells, else the one whose chunk 0 the container holds. A file without the
// container's magic holds no map bytes. Stored chunks are read in place
// from the mapping; zlib chunks are decompressed into memory held with it.
class PackedMapFileSource final : public MapFileSource {
 public:
  explicit PackedMapFileSource(platform::FileSystem& files) : m_files(files) {}
  base::Status Open(const std::u16string& path, OpenedMapFile& file) const override;
  base::Status ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                      std::size_t count, std::size_t& read) const override;

  // The same, for a container at `path` that the caller has already mapped
  // (`mapping`, which `file` then holds) or opened (`container`).
  void OpenMapped(const std::u16string& path, std::unique_ptr<platform::MappedFile> mapping,
                  OpenedMapFile& file) const;
  base::Status ReadOpened(const std::u16string& path, platform::PositionedFile& container,
                          std::uint64_t offset, void* buffer, std::size_t count,
                          std::size_t& read) const;

 private:
  platform::FileSystem& m_files;
  mutable PackedLayoutCache m_layouts;
};

}  // namespace orvane
