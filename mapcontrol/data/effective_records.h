#pragma once
// The rules that turn the client's files into the terrain and the static
// objects it shows: which record a block takes (base file or difference
// file), which static index entry and which run of static records, which
// records are skipped. Written once, inline and cursor-style, so that the
// composition's inner loop and the height query both use them at full speed.
//
// They work on file bytes held in memory. A record that its file does not
// hold, whether the file is missing, empty or short, is absent and never read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/little_endian.h"
#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_file_bytes.h"
#include "mapcontrol/data/map_records.h"

namespace orvane {

// Where the record of a block comes from, given the position that the
// block's difference list gives it (FindDifferencePosition): record `block`
// of the base file when the list does not name it (-1), otherwise record
// `position` of the difference file alone, even when that file lacks it. Any
// other negative position lies before the difference file's start: absent.
struct RecordSource {
  bool absent = false;
  bool fromDifference = false;
  std::uint32_t record = 0;
};

constexpr RecordSource EffectiveRecordSource(std::uint32_t block, std::int32_t position) {
  if (position == -1) return {false, false, block};
  if (position < 0) return {true, true, 0};
  return {false, true, static_cast<std::uint32_t>(position)};
}

// A walk through a sorted difference list for blocks visited in increasing
// order, as the blocks of one column are: each step moves forward only.
class DifferenceCursor {
 public:
  DifferenceCursor() = default;
  // Starts before the first entry whose block is `first` or later.
  DifferenceCursor(const DifferenceList& list, std::uint32_t first)
      : m_at(static_cast<std::size_t>(
            std::lower_bound(list.begin(), list.end(), first,
                             [](const DifferenceEntry& e, std::uint32_t b) { return e.blockNumber < b; }) -
            list.begin())) {}

  // The block of the first entry not yet passed (UINT32_MAX past the end):
  // the blocks below it that were not asked yet are not listed.
  std::uint32_t NextListed(const DifferenceList& list) const {
    return m_at < list.size() ? list[m_at].blockNumber : UINT32_MAX;
  }

  // FindDifferencePosition(list, block) for a block not below the last one asked.
  std::int32_t Advance(const DifferenceList& list, std::uint32_t block) {
    while (m_at < list.size() && list[m_at].blockNumber < block) ++m_at;
    if (m_at < list.size() && list[m_at].blockNumber == block) return list[m_at].position;
    return -1;
  }

 private:
  std::size_t m_at = 0;
};

// Records that follow each other in memory: `count` whole records from
// `record` on; none when `record` is null.
struct RecordRun {
  const std::uint8_t* record = nullptr;
  std::uint64_t count = 0;
};

// A file of fixed-size records held in one piece, with the number of whole
// records worked out once: a composition asks for hundreds of thousands.
class RecordFile {
 public:
  RecordFile(std::span<const std::uint8_t> bytes, std::size_t recordSize)
      : m_data(bytes.data()), m_recordSize(recordSize), m_count(bytes.size() / recordSize) {}

  // Record `n`, or null when the file does not hold all of it.
  const std::uint8_t* Record(std::uint32_t n) const {
    return n < m_count ? m_data + std::size_t{n} * m_recordSize : nullptr;
  }

  // Record `n` and the records after it, to the end of the file.
  RecordRun RecordsFrom(std::uint32_t n) const {
    if (n >= m_count) return {};
    return {m_data + std::size_t{n} * m_recordSize, m_count - n};
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_recordSize;
  std::uint64_t m_count;
};

// A file of fixed-size records held in segments. A record inside one
// segment is read where it lies; one that lies across the end of a segment
// and the start of the next (which follows without a gap) is copied into a
// buffer the caller gives. A hint, one per sequential reader, remembers the
// segment of the last record, so that a column of blocks finds its records
// with one comparison each.
class SegmentedRecordFile {
 public:
  SegmentedRecordFile(const SegmentedBytes& bytes, std::size_t recordSize) : m_recordSize(recordSize) {
    for (const FileSegment& s : bytes.segments()) {
      const std::uint64_t size = s.bytes.size();
      m_pieces.push_back({s.offset, s.bytes.data(), size, size >= recordSize ? size - recordSize + 1 : 0});
    }
    if (m_pieces.empty()) m_pieces.push_back({0, nullptr, 0, 0});
  }

  // Record `n`: a pointer into its segment, or `scratch` (recordSize bytes)
  // holding it when it lies across two; null when any of its bytes is absent.
  const std::uint8_t* Record(std::uint32_t n, std::size_t& hint, std::uint8_t* scratch) const {
    const std::uint64_t at = std::uint64_t{n} * m_recordSize;
    const Piece& p = m_pieces[hint];
    // Unsigned: an offset before the piece wraps to a large number.
    if (at - p.offset < p.starts) return p.data + (at - p.offset);
    return Locate(at, hint, scratch);
  }

  // Record `n` and the records after it in the same segment, for reading a
  // run of records by pointer: a record that lies across two segments comes
  // alone, in `scratch`; none when record `n` is absent.
  RecordRun RecordsFrom(std::uint32_t n, std::size_t& hint, std::uint8_t* scratch) const {
    const std::uint8_t* record = Record(n, hint, scratch);
    if (record == nullptr) return {};
    if (record == scratch) return {record, 1};
    const Piece& p = m_pieces[hint];
    const std::uint64_t within = std::uint64_t{n} * m_recordSize - p.offset;
    return {record, (p.starts - within - 1) / m_recordSize + 1};
  }

 private:
  struct Piece {
    std::uint64_t offset;
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t starts;  // offsets within the piece at which a whole record starts
  };

  const std::uint8_t* Locate(std::uint64_t at, std::size_t& hint, std::uint8_t* scratch) const {
    // The last piece that starts at or before `at`.
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                               [](std::uint64_t v, const Piece& p) { return v < p.offset; });
    if (it == m_pieces.begin()) return nullptr;
    --it;
    std::size_t i = static_cast<std::size_t>(it - m_pieces.begin());
    hint = i;
    if (at - it->offset < it->starts) return it->data + (at - it->offset);
    if (at - it->offset >= it->size) return nullptr;  // in a gap or beyond the end
    // Across pieces: gather the record while each piece follows the last.
    std::size_t done = 0;
    std::uint64_t from = at - it->offset;
    while (done < m_recordSize) {
      if (i == m_pieces.size()) return nullptr;
      const Piece& p = m_pieces[i];
      if (done > 0 && p.offset != at + done) return nullptr;  // a gap
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(p.size - from, m_recordSize - done));
      std::memcpy(scratch + done, p.data + from, take);
      done += take;
      from = 0;
      ++i;
    }
    return scratch;
  }

  std::size_t m_recordSize;
  std::vector<Piece> m_pieces;  // at least one, perhaps empty
};

// Field readers of the on-disk records, for code that walks raw bytes. The
// caller has checked that the whole record is there.

// Terrain cell `cellIndex` of a block record: tile and altitude.
inline const std::uint8_t* BlockCells(const std::uint8_t* blockRecord) { return blockRecord + 4; }
inline std::uint16_t CellTileId(const std::uint8_t* cell) { return base::ReadU16LE(cell); }
inline std::int8_t CellAltitude(const std::uint8_t* cell) { return static_cast<std::int8_t>(cell[2]); }

inline std::uint32_t EntryOffset(const std::uint8_t* entry) { return base::ReadU32LE(entry); }
inline std::uint32_t EntryLength(const std::uint8_t* entry) { return base::ReadU32LE(entry + 4); }

inline std::uint16_t StaticItemId(const std::uint8_t* record) { return base::ReadU16LE(record); }
inline std::int8_t StaticAltitude(const std::uint8_t* record) { return static_cast<std::int8_t>(record[4]); }

// The cell index within its block of a static record, or -1 for a record
// naming a column or row above 7, which stands on no cell and is skipped.
inline int StaticCellIndex(const std::uint8_t* record) {
  const std::uint8_t cellX = record[2], cellY = record[3];
  if (cellX >= kBlockEdge || cellY >= kBlockEdge) return -1;
  return cellY * kBlockEdge + cellX;
}

// The whole static records of a block, given its effective index entry
// (12 bytes, or null when absent) and the statics file that entry points
// into: none for offset kNoStatics; length / 7 records, a remainder ignored;
// none at all when they reach beyond the end of their file.
inline std::span<const std::uint8_t> StaticRun(const std::uint8_t* entry,
                                               std::span<const std::uint8_t> statics) {
  if (entry == nullptr) return {};
  const std::uint32_t offset = EntryOffset(entry);
  if (offset == kNoStatics) return {};
  const std::uint64_t length = std::uint64_t{EntryLength(entry)} / kStaticRecordSize * kStaticRecordSize;
  if (offset > statics.size() || length > statics.size() - offset) return {};
  return statics.subspan(offset, static_cast<std::size_t>(length));
}

}  // namespace orvane
