#pragma once
// Where a map file's bytes come from. A plain map file is the sequence of
// its blocks and is mapped as one segment; a packed container would supply
// the same bytes as one segment per chunk through the same interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/status.h"
#include "mapcontrol/data/map_file_bytes.h"

namespace orvane::platform {
class FileSystem;
}  // namespace orvane::platform

namespace orvane {

// Whatever keeps a file's bytes in memory (a mapping and its handles),
// released when it is destroyed.
class HeldBytes {
 public:
  virtual ~HeldBytes() = default;
};

// An opened map file: its bytes as segments, valid while `held` lives.
struct OpenedMapFile {
  SegmentedBytes bytes;
  std::unique_ptr<HeldBytes> held;
};

class MapFileSource {
 public:
  virtual ~MapFileSource() = default;

  // Opens the map file at `path` for reading, shared with other readers, and
  // maps it read-only for one composition. Returns the failure, leaving
  // `file` empty, when it cannot be opened or mapped. An empty file opens and
  // holds no bytes.
  virtual base::Status Open(const std::u16string& path, OpenedMapFile& file) const = 0;

  // Opens the map file at `path` for reading only (shared with readers and
  // writers), reads up to `count` bytes of the map file's bytes from
  // `offset` into `buffer` and closes it again, setting `read` to how many
  // were read: fewer when the file does not hold them all, which is no
  // failure. Returns the failure when the file cannot be opened or read;
  // `read` then holds how many bytes were read before it failed (0 when it
  // did not open).
  virtual base::Status ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                              std::size_t count, std::size_t& read) const = 0;
};

// A map file that is the plain sequence of its 196-byte blocks.
class PlainMapFileSource final : public MapFileSource {
 public:
  explicit PlainMapFileSource(platform::FileSystem& files) : m_files(files) {}
  base::Status Open(const std::u16string& path, OpenedMapFile& file) const override;
  base::Status ReadAt(const std::u16string& path, std::uint64_t offset, void* buffer,
                      std::size_t count, std::size_t& read) const override;

 private:
  platform::FileSystem& m_files;
};

}  // namespace orvane
