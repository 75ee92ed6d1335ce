#include "mapcontrol/data/packed_map_file.h"

#include <array>
#include <vector>

#include "mapcontrol/data/packed_container.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane {
namespace {

// The container's mapping, and the chunks that had to be decompressed.
struct PackedBytes final : HeldBytes {
  platform::MappedFile file;
  std::vector<std::vector<std::uint8_t>> inflated;
};

// A container read piece by piece through positioned reads.
class PositionedContainerBytes final : public ContainerBytes {
 public:
  explicit PositionedContainerBytes(platform::PositionedFile& file)
      : m_file(file), m_size(file.Size().value_or(0)) {}
  std::uint64_t Size() const override { return m_size; }
  bool Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > m_size || count > m_size - offset) return false;
    return m_file.ReadAt(offset, buffer, count) == count;
  }

 private:
  platform::PositionedFile& m_file;
  std::uint64_t m_size;
};

// The chunks of the map file the container at `path` holds.
PackedMapLayout LayOut(ContainerBytes& container, const std::u16string& path) {
  const std::vector<PackedEntry> entries = ReadPackedEntries(container);
  std::optional<int> mapNumber = PackedMapNumberOfName(path);
  if (!mapNumber) mapNumber = PackedMapNumberOfEntries(entries);
  if (!mapNumber) return {};
  return LayOutPackedMap(entries, *mapNumber);
}

// Segments of the map file out of a container mapped in `held`.
SegmentedBytes SegmentsOf(PackedBytes& held, const std::u16string& path) {
  SpanContainerBytes container(held.file.bytes());
  const PackedMapLayout layout = LayOut(container, path);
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

bool StartsWithMagic(std::span<const std::uint8_t> bytes) { return HasPackedMagic(bytes); }

}  // namespace

std::u16string PackedMapFileName(std::u16string_view mapFileName) {
  constexpr std::u16string_view kPrefix = u"map", kSuffix = u".mul";
  if (mapFileName.size() <= kPrefix.size() + kSuffix.size() ||
      mapFileName.substr(0, kPrefix.size()) != kPrefix ||
      mapFileName.substr(mapFileName.size() - kSuffix.size()) != kSuffix) {
    return {};
  }
  const std::u16string_view number =
      mapFileName.substr(kPrefix.size(), mapFileName.size() - kPrefix.size() - kSuffix.size());
  for (char16_t c : number) {
    if (c < u'0' || c > u'9') return {};
  }
  return std::u16string(kPrefix) + std::u16string(number) + u"LegacyMUL.uop";
}

bool PackedMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  file = {};
  auto held = std::make_unique<PackedBytes>();
  if (!held->file.Open(path)) return false;
  file.bytes = SegmentsOf(*held, path);
  file.held = std::move(held);
  return true;
}

std::size_t PackedMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                        void* buffer, std::size_t count) const {
  platform::PositionedFile file;
  if (!file.Open(path)) return 0;
  PositionedContainerBytes container(file);
  return ReadPackedMapBytes(container, LayOut(container, path), offset, buffer, count);
}

bool CustomMapFileSource::Open(const std::u16string& path, OpenedMapFile& file) const {
  file = {};
  auto held = std::make_unique<PackedBytes>();
  if (!held->file.Open(path)) return false;
  if (StartsWithMagic(held->file.bytes())) {
    file.bytes = SegmentsOf(*held, path);
  } else {
    file.bytes = SegmentedBytes(held->file.bytes());
  }
  file.held = std::move(held);
  return true;
}

std::size_t CustomMapFileSource::ReadAt(const std::u16string& path, std::uint64_t offset,
                                        void* buffer, std::size_t count) const {
  platform::PositionedFile file;
  if (!file.Open(path)) return 0;
  std::array<std::uint8_t, 4> head{};
  if (file.ReadAt(0, head.data(), head.size()) == head.size() && StartsWithMagic(head)) {
    PositionedContainerBytes container(file);
    return ReadPackedMapBytes(container, LayOut(container, path), offset, buffer, count);
  }
  return file.ReadAt(offset, buffer, count);
}

}  // namespace orvane
