/*
 * Supplies a plain map file's bytes through the platform file system, either mapped whole as one
 * segment or read in part at an offset.
 */
#include "mapcontrol/data/map_file_source.h"

#include "mapcontrol/data/mapped_bytes.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {

base::Status PlainMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  // Releases an earlier mapping and leaves `file` empty should Map fail.
  file = {};
  auto mapped = std::make_unique<MappedBytes>();
  if (base::Status opened = m_files.Map(path, mapped->file); !opened) return opened;
  // The span stays valid after the move below, which passes on ownership of the mapping without
  // moving its bytes.
  file.bytes = SegmentedBytes(mapped->bytes());
  file.held = std::move(mapped);
  return {};
}

base::Status PlainMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                        void* buffer, std::size_t count,
                                        std::size_t& read) const {
  // Set first, so that a failed open reports 0 bytes.
  read = 0;
  std::unique_ptr<platform::PositionedFile> file;
  if (base::Status opened = m_files.Open(path, file); !opened) return opened;
  return file->ReadAt(offset, buffer, count, read);
}

}  // namespace orvane
