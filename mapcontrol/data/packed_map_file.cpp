#include "mapcontrol/data/packed_map_file.h"

#include <vector>

#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane {
namespace {

// The container's mapping, and the chunks that had to be decompressed.
struct PackedBytes final : HeldBytes {
  std::unique_ptr<platform::MappedFile> file;
  std::vector<std::vector<std::uint8_t>> inflated;
};

// A container read piece by piece through positioned reads.
class PositionedContainerBytes final : public ContainerBytes {
 public:
  PositionedContainerBytes(platform::PositionedFile& file, std::uint64_t size)
      : m_file(file), m_size(size) {}
  std::uint64_t Size() const override { return m_size; }
  bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > m_size || count > m_size - offset) return false;
    std::size_t read = 0;
    if (base::Status status = m_file.ReadAt(offset, buffer, count, read); !status) {
      if (m_failure.ok()) m_failure = std::move(status);
      return false;
    }
    return read == count;
  }
  // The first read the system refused, if any: the bytes it left out are
  // not the container's, so what was made of them is no answer.
  const base::Status& failure() const { return m_failure; }

 private:
  platform::PositionedFile& m_file;
  std::uint64_t m_size;
  base::Status m_failure;
};

// The chunks of the map file the container holds, read from its tables.
PackedMapLayout ReadLayout(ContainerBytes& container, const std::u16string& path) {
  const std::vector<PackedEntry> entries = ReadPackedEntries(container);
  std::optional<int> mapNumber = PackedMapNumberOfName(path);
  if (!mapNumber) mapNumber = PackedMapNumberOfEntries(entries);
  if (!mapNumber) return {};
  return LayOutPackedMap(entries, *mapNumber);
}

// Segments of the map file out of a container mapped in `held`. A chunk
// that does not lie in the mapping (a file changed since its layout was
// read) is a gap.
SegmentedBytes SegmentsOf(PackedBytes& held, const PackedMapLayout& layout) {
  SpanContainerBytes container(held.file->bytes());
  std::vector<FileSegment> segments;
  segments.reserve(layout.chunks.size());
  for (const PackedChunk& chunk : layout.chunks) {
    if (!chunk.entry) continue;  // a gap: its blocks are absent
    if (chunk.entry->compression == kPackedStored) {
      segments.push_back({chunk.mapOffset, container.Slice(chunk.entry->dataOffset, chunk.length)});
    } else if (std::optional<std::vector<std::uint8_t>> data = ReadPackedEntry(container, *chunk.entry)) {
      held.inflated.push_back(std::move(*data));
      segments.push_back({chunk.mapOffset, held.inflated.back()});
    }
  }
  return SegmentedBytes(std::move(segments));
}

}  // namespace

const PackedMapLayout& PackedLayoutCache::Get(const std::u16string& path,
                                              const std::optional<platform::FileStamp>& stamp,
                                              ContainerBytes& container) {
  if (!stamp) {
    m_uncached = ReadLayout(container, path);
    return m_uncached;
  }
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->path != path) continue;
    if (it->stamp == *stamp && stamp->size == container.Size()) return it->layout;
    m_entries.erase(it);
    break;
  }
  if (m_entries.size() == kEntries) m_entries.erase(m_entries.begin());
  m_entries.push_back({path, *stamp, ReadLayout(container, path)});
  return m_entries.back().layout;
}

void PackedLayoutCache::Forget(const std::u16string& path) {
  std::erase_if(m_entries, [&](const Entry& e) { return e.path == path; });
}

base::Status PackedMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  file = {};
  std::unique_ptr<platform::MappedFile> mapping;
  if (base::Status opened = m_files.Map(path, mapping); !opened) return opened;
  OpenMapped(path, std::move(mapping), file);
  return {};
}

void PackedMapFileSource::OpenMapped(const std::u16string& path,
                                     std::unique_ptr<platform::MappedFile> mapping,
                                     OpenedMapFile& file) const {
  auto held = std::make_unique<PackedBytes>();
  held->file = std::move(mapping);
  const std::optional<platform::FileStamp> stamp = held->file->Stamp();
  SpanContainerBytes container(held->file->bytes());
  file.bytes = SegmentsOf(*held, m_layouts.Get(path, stamp, container));
  file.held = std::move(held);
}

base::Status PackedMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                         void* buffer, std::size_t count,
                                         std::size_t& read) const {
  read = 0;
  std::unique_ptr<platform::PositionedFile> file;
  if (base::Status opened = m_files.Open(path, file); !opened) return opened;
  return ReadOpened(path, *file, offset, buffer, count, read);
}

base::Status PackedMapFileSource::ReadOpened(const std::u16string& path,
                                             platform::PositionedFile& container,
                                             std::uint64_t offset, void* buffer,
                                             std::size_t count, std::size_t& read) const {
  const std::optional<platform::FileStamp> stamp = container.Stamp();
  PositionedContainerBytes bytes(container, stamp ? stamp->size : container.Size().value_or(0));
  const PackedMapLayout& layout = m_layouts.Get(path, stamp, bytes);
  if (!bytes.failure().ok()) {
    // Tables cut short by a failed read are not kept as the container's.
    m_layouts.Forget(path);
    return bytes.failure();
  }
  read = ReadPackedMapBytes(bytes, layout, offset, buffer, count);
  return bytes.failure();
}

}  // namespace orvane
