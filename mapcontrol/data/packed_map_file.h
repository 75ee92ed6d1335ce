#pragma once
// Map files kept in the packed container of current clients, read through
// the same interface as plain map files: one segment per chunk, located by
// the chunks' lengths, so that blocks are found by arithmetic as in a plain
// file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/file_info.h"

namespace orvane {

// The container's name for the map file of the default file name
// `mapFileName` ("map0.mul" gives "map0LegacyMUL.uop"); empty for a name
// that is not "map<N>.mul".
std::u16string PackedMapFileName(std::u16string_view mapFileName);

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

  // Opens `path` as a container when its first bytes are the container's
  // magic, as a plain map file otherwise.
  base::Status OpenByContent(const std::u16string& path, OpenedMapFile& file) const;
  base::Status ReadAtByContent(const std::u16string& path, std::uint64_t offset, void* buffer,
                               std::size_t count, std::size_t& read) const;

 private:
  base::Status Open(const std::u16string& path, bool byContent, OpenedMapFile& file) const;
  base::Status ReadAt(const std::u16string& path, bool byContent, std::uint64_t offset, void* buffer,
                      std::size_t count, std::size_t& read) const;

  platform::FileSystem& m_files;
  mutable PackedLayoutCache m_layouts;
};

// A map file set by a host: a container when the file starts with the
// container's magic, a plain map file otherwise.
class CustomMapFileSource final : public MapFileSource {
 public:
  explicit CustomMapFileSource(platform::FileSystem& files) : m_packed(files) {}
  base::Status Open(const std::u16string& path, OpenedMapFile& file) const override {
    return m_packed.OpenByContent(path, file);
  }
  base::Status ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                      std::size_t count, std::size_t& read) const override {
    return m_packed.ReadAtByContent(path, offset, buffer, count, read);
  }

 private:
  PackedMapFileSource m_packed;
};

}  // namespace orvane
