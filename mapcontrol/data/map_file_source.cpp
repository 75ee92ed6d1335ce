#include "mapcontrol/data/map_file_source.h"

#include "mapcontrol/data/mapped_bytes.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane {

bool PlainMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  file = {};
  auto mapped = std::make_unique<MappedBytes>();
  if (!mapped->file.Open(path)) return false;
  file.bytes = SegmentedBytes(mapped->file.bytes());
  file.held = std::move(mapped);
  return true;
}

std::size_t PlainMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                       void* buffer, std::size_t count) const {
  platform::PositionedFile file;
  if (!file.Open(path)) return 0;
  return file.ReadAt(offset, buffer, count);
}

}  // namespace orvane
