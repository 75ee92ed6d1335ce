/*
 * Serves a map file whole or one range at a time, choosing the packed or the plain reader afresh
 * on each call from the file's leading bytes. Open maps the file and passes its ownership on with
 * the bytes; ReadAt opens it for a single read and keeps nothing.
 */
#include "mapcontrol/data/custom_map_file.h"

#include <array>
#include <memory>

#include "mapcontrol/data/mapped_bytes.h"
#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {

base::Status CustomMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  file = {};
  std::unique_ptr<platform::MappedFile> mapping;
  if (base::Status opened = m_files.Map(path, mapping); !opened) return opened;
  if (HasPackedMagic(mapping->bytes())) {
    m_packed.OpenMapped(path, std::move(mapping), file);
    return {};
  }
  auto plain = std::make_unique<MappedBytes>();
  // The mapping has to be in `plain` before its bytes are taken; `held` then owns it for as long
  // as `file` does.
  plain->file = std::move(mapping);
  file.bytes = SegmentedBytes(plain->bytes());
  file.held = std::move(plain);
  return {};
}

std::size_t CustomMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                        void* buffer, std::size_t count,
                                        base::Status* failure) const {
  std::unique_ptr<platform::PositionedFile> file;
  base::Status opened = m_files.Open(path, file);
  if (!opened) {
    if (failure) *failure = std::move(opened);
    return 0;
  }
  // A file too short to give four bytes cannot show the magic, so it is read as plain.
  std::array<std::uint8_t, 4> head{};
  if (file->ReadAt(0, head.data(), head.size()) != head.size() || !HasPackedMagic(head)) {
    return file->ReadAt(offset, buffer, count);
  }
  return m_packed.ReadOpened(path, *file, offset, buffer, count);
}

}  // namespace orvane
