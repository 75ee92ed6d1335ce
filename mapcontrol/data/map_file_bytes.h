#pragma once
// The bytes one composition reads: the six files of a map file set as they
// lie in memory (mapped, or buffers in tests), the map file as one or more
// segments. Nothing here owns the bytes.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orvane {

// A contiguous piece of a file's bytes: bytes [offset, offset + bytes.size())
// of the file.
struct FileSegment {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

// A file's bytes as the segments that hold them, in increasing order of
// offset and not overlapping. A plain file is one segment at offset 0; a
// packed container gives one segment per chunk, so that a record may lie
// across the end of one segment and the start of the next. Bytes that no
// segment holds (beyond the last, or in a gap between two) are absent.
class SegmentedBytes {
 public:
  SegmentedBytes() = default;
  // A plain file: all of `whole` at offset 0 (an empty span holds nothing).
  SegmentedBytes(std::span<const std::uint8_t> whole) {  // NOLINT: implicit on purpose
    if (!whole.empty()) m_segments.push_back({0, whole});
  }
  SegmentedBytes(const std::vector<std::uint8_t>& whole)  // NOLINT: implicit on purpose
      : SegmentedBytes(std::span<const std::uint8_t>(whole)) {}
  explicit SegmentedBytes(std::vector<FileSegment> segments) : m_segments(std::move(segments)) {
    std::erase_if(m_segments, [](const FileSegment& s) { return s.bytes.empty(); });
    for (std::size_t i = 1; i < m_segments.size(); ++i) {
      assert(m_segments[i].offset >= m_segments[i - 1].offset + m_segments[i - 1].bytes.size());
    }
  }

  // The non-empty segments, in file order.
  std::span<const FileSegment> segments() const { return m_segments; }
  bool empty() const { return m_segments.empty(); }
  // One past the last byte held; 0 when nothing is.
  std::uint64_t end() const {
    return m_segments.empty() ? 0 : m_segments.back().offset + m_segments.back().bytes.size();
  }

 private:
  std::vector<FileSegment> m_segments;
};

// The six data files of one map file set; a missing file holds no bytes.
struct MapFileBytes {
  SegmentedBytes mapFile = {};
  std::span<const std::uint8_t> staticIndexFile = {};
  std::span<const std::uint8_t> staticsFile = {};
  std::span<const std::uint8_t> mapDifferenceFile = {};
  std::span<const std::uint8_t> staticIndexDifferenceFile = {};
  std::span<const std::uint8_t> staticsDifferenceFile = {};
};

}  // namespace orvane
