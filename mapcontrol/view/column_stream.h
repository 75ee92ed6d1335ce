#pragma once
// A block column read as one forward stream of records: the column's
// records follow each other in the map file (and its index entries in the
// static index), so the next one is a pointer step away, and the
// difference lists are walked by a cursor that stops only at listed
// blocks. The records are asked for from memory a fixed number of blocks
// ahead, far enough that they have arrived when the composition gets there.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_file_bytes.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/view/composition.h"

namespace orvane::composition {

// How far ahead a column's loads are asked for, in drawn blocks. A column
// advances by one block per band, and a band of a few hundred blocks takes
// a few microseconds: two bands cover a miss to memory with room to spare.
inline constexpr std::int64_t kRecordAheadBlocks = 2;
// The index entry is wanted one band before its static records can be asked
// for (their place is in the entry), so it goes one band further ahead.
inline constexpr std::int64_t kEntryAheadBlocks = 2;
inline constexpr std::int64_t kStaticsAheadBlocks = 1;

// Points of a 196-byte block record whose 64-byte lines a composition with
// `spb` samples per block axis reads: the first cell (every zoom level);
// with two samples per axis the first and the last byte of the samples of
// cell rows 0 and 4 (cells 0 and 4 of each: a sample's cell 4 lies in the
// next line for one record alignment in five, and asking only for each
// row's first line left those to wait for memory; asking for all four made
// whole compositions at zoom level -2 a fifth faster); and, from four
// samples on, points no more than 64 bytes apart from the first cell to
// the last, one in every line the cells can span, whatever the record's
// alignment.
inline constexpr std::ptrdiff_t kFirstCellAt = 4;
inline constexpr std::ptrdiff_t kCellRowFourAt = kFirstCellAt + 4 * kBlockEdge * 3;
inline constexpr std::ptrdiff_t kCellFourEnd = 4 * 3 + 2;  // from its row's first cell
inline constexpr std::array<std::ptrdiff_t, 4> kEveryCellLineAt = {kFirstCellAt, 64, kCellRowFourAt, 160};

// Always inlined: a prefetch has no effect the compiler can see, so a
// function made only of prefetches that it did not inline would be dropped.
#define ORVANE_PREFETCHING [[gnu::always_inline]] inline

ORVANE_PREFETCHING void Prefetch(const void* p) { __builtin_prefetch(p); }

// An index entry's offset and length (its first eight bytes): for one
// entry in sixteen the length lies in the next line, which the next
// entry's asking for, a band later, brought too late.
ORVANE_PREFETCHING void PrefetchEntry(const std::uint8_t* entry) {
  Prefetch(entry);
  Prefetch(entry + 7);
}

template <int kSpb>
ORVANE_PREFETCHING void PrefetchRecord(const std::uint8_t* record) {
  if constexpr (kSpb == 1) {
    Prefetch(record + kFirstCellAt);
  } else if constexpr (kSpb == 2) {
    Prefetch(record + kFirstCellAt);
    Prefetch(record + kFirstCellAt + kCellFourEnd);
    Prefetch(record + kCellRowFourAt);
    Prefetch(record + kCellRowFourAt + kCellFourEnd);
  } else {
    // Spelled out: a loop over the table costs a load and a compare each.
    Prefetch(record + kEveryCellLineAt[0]);
    Prefetch(record + kEveryCellLineAt[1]);
    Prefetch(record + kEveryCellLineAt[2]);
    Prefetch(record + kEveryCellLineAt[3]);
  }
}

// The files of one composition, as record files, with what a stream needs
// to know of the map.
struct CompositionFiles {
  CompositionFiles(const ViewState& view, const MapFileBytes& bytes, const CompositionSources& sources,
                   bool statics)
      : bytes(bytes), sources(sources),
        map(bytes.mapFile, kMapBlockSize),
        mapEnd(bytes.mapFile.end()),
        mapDifference(bytes.mapDifferenceFile, kMapBlockSize),
        staticIndex(bytes.staticIndexFile, kStaticIndexEntrySize),
        staticIndexDifference(bytes.staticIndexDifferenceFile, kStaticIndexEntrySize),
        blocksDown(view.MapHeight() / kBlockEdge),
        blockCount(std::int64_t{view.MapWidth() / kBlockEdge} * blocksDown),
        statics(statics) {}

  const MapFileBytes& bytes;
  const CompositionSources& sources;
  const SegmentedRecordFile map;
  const std::uint64_t mapEnd;  // one past the last byte the map file holds
  const RecordFile mapDifference;
  const RecordFile staticIndex;
  const RecordFile staticIndexDifference;
  const std::int32_t blocksDown;
  const std::int64_t blockCount;
  const bool statics;  // whether static objects are drawn

  // Whether a column is drawn at all: the window's first block of it must
  // lie in the map.
  bool ColumnInMap(std::int32_t blockX, std::int32_t windowTop) const {
    const std::int64_t n = std::int64_t{blockX} * blocksDown + windowTop;
    return n >= 0 && n < blockCount;
  }
};

// A difference list walked forward with the blocks of one column: `next`
// is the block of the next entry, so that the blocks before it are known to
// be unlisted with one comparison each.
struct ListWalk {
  DifferenceCursor cursor;
  std::uint32_t next = UINT32_MAX;

  void Start(const DifferenceList& list, std::uint32_t first) {
    cursor = DifferenceCursor(list, first);
    next = cursor.NextListed(list);
  }
  // FindDifferencePosition(list, block), for a block not below the last one.
  std::int32_t Position(const DifferenceList& list, std::uint32_t block) {
    const std::int32_t position = cursor.Advance(list, block);
    next = position == -1 ? cursor.NextListed(list) : block + 1;
    return position;
  }
};

// One block column of a piece, read from its first drawn block downward
// with `step` blocks between drawn ones. The map file may come in segments
// (the chunks of a packed container): the stream walks the records of one
// segment by pointer, and looks for the next segment when it runs out.
class ColumnStream {
 public:
  void Start(const CompositionFiles& files, std::int32_t blockX, std::int32_t blockY, std::int32_t windowTop,
             std::int32_t step) {
    m_step = step;
    m_block = BlockNumber(blockX, blockY, files.blocksDown);
    m_skipped = !files.ColumnInMap(blockX, windowTop);
    m_left = 0;
    m_segment = 0;
    // A column not drawn reads no base record (and asks for none ahead).
    m_mapEnded = m_skipped;
    const RecordRun entries = files.staticIndex.RecordsFrom(m_block);
    m_entry = entries.record;
    m_entriesLeft = static_cast<std::int64_t>(entries.count);
    m_mapList.Start(files.sources.mapDifferences, m_block);
    if (files.statics) m_staticsList.Start(files.sources.staticsDifferences, m_block);
  }

  // Asks at once for the records of the stream's first drawn blocks, which
  // no earlier block's PrefetchAhead asked for: each piece of the frame
  // starts its streams cold, and its first bands waited for memory block by
  // block. With the pool on two cores at 1920 x 1080 (sixteen pieces),
  // zoom levels -2 to 0 measured 1-4% faster with it. A first record
  // gathered from two segments is not kept: `straddling` is the thread's
  // one buffer, and the record is gathered again when the stream gets there.
  template <int kSpb>
  void PrefetchFirst(const CompositionFiles& files, std::uint8_t* straddling) {
    if (m_mapEnded || m_left > 0) return;
    Refill(files, straddling);
    if (m_record == straddling) {
      m_record = nullptr;
      m_left = 0;
      return;
    }
    for (std::int64_t k = 0; k < kRecordAheadBlocks; ++k) {
      if (m_left > k * m_step) PrefetchRecord<kSpb>(m_record + k * m_step * static_cast<std::int64_t>(kMapBlockSize));
    }
    if (!files.statics) return;
    for (std::int64_t k = 0; k < kEntryAheadBlocks; ++k) {
      if (m_entriesLeft > k * m_step) PrefetchEntry(m_entry + k * m_step * static_cast<std::int64_t>(kStaticIndexEntrySize));
    }
  }

  // Asks for what the stream reads some blocks ahead: the base record, and
  // with statics the index entry and the static records.
  template <int kSpb>
  ORVANE_PREFETCHING void PrefetchAhead(const CompositionFiles& files) const {
    if (m_left > kRecordAheadBlocks * m_step) {
      PrefetchRecord<kSpb>(m_record + kRecordAheadBlocks * m_step * static_cast<std::int64_t>(kMapBlockSize));
    }
    if (files.statics) PrefetchStatics(files);
  }

  // The effective terrain record of the stream's block, null when absent or
  // not drawn. `straddling`: room for a record that lies across two segments.
  // Mostly the next record of the run, before the next listed block: that
  // case is settled inline, the others in NextRecord.
  [[gnu::always_inline]] const std::uint8_t* BlockRecord(const CompositionFiles& files, std::uint8_t* straddling) {
    // (A column not drawn has no run: m_left stays 0.)
    if (m_left > 0 && m_block < m_mapList.next) return m_record;
    return NextRecord(files, straddling);
  }

  // The static records of the stream's block (whole records, perhaps none):
  // mostly from the base index entry, before the next listed block, settled
  // inline; the others in ListedStaticRecords.
  [[gnu::always_inline]] std::span<const std::uint8_t> StaticRecords(const CompositionFiles& files) {
    if (m_entriesLeft > 0 && m_block < m_staticsList.next) return StaticRun(m_entry, files.bytes.staticsFile);
    return ListedStaticRecords(files);
  }

  // On to the column's next drawn block.
  void Step() {
    m_block += static_cast<std::uint32_t>(m_step);
    if (m_left > m_step) m_record += m_step * static_cast<std::int64_t>(kMapBlockSize);
    m_left -= m_step;
    if (m_entriesLeft > m_step) m_entry += m_step * static_cast<std::int64_t>(kStaticIndexEntrySize);
    m_entriesLeft -= m_step;
  }

 private:
  [[gnu::noinline]] std::span<const std::uint8_t> ListedStaticRecords(const CompositionFiles& files) {
    const std::uint8_t* entry = m_entriesLeft > 0 ? m_entry : nullptr;
    std::span<const std::uint8_t> runs = files.bytes.staticsFile;
    if (m_block >= m_staticsList.next) {
      const RecordSource source =
          EffectiveRecordSource(m_block, m_staticsList.Position(files.sources.staticsDifferences, m_block));
      if (source.fromDifference) {
        entry = source.absent ? nullptr : files.staticIndexDifference.Record(source.record);
        runs = files.bytes.staticsDifferenceFile;
      }
    }
    return StaticRun(entry, runs);
  }

  [[gnu::noinline]] const std::uint8_t* NextRecord(const CompositionFiles& files, std::uint8_t* straddling) {
    if (m_left <= 0 && !m_mapEnded) Refill(files, straddling);
    const std::uint8_t* record = m_left > 0 ? m_record : nullptr;
    if (m_block >= m_mapList.next) {
      const RecordSource source =
          EffectiveRecordSource(m_block, m_mapList.Position(files.sources.mapDifferences, m_block));
      if (source.absent) {
        record = nullptr;
      } else if (source.fromDifference) {
        record = files.mapDifference.Record(source.record);
      }
    }
    return m_skipped ? nullptr : record;
  }

  // The base records of the stream from its block on, when the last run is
  // used up: the rest of a segment, or a record gathered from two.
  void Refill(const CompositionFiles& files, std::uint8_t* straddling) {
    const RecordRun run = files.map.RecordsFrom(m_block, m_segment, straddling);
    m_record = run.record;
    m_left = static_cast<std::int64_t>(run.count);
    if (run.record == nullptr) m_mapEnded = std::uint64_t{m_block} * kMapBlockSize >= files.mapEnd;
  }

  ORVANE_PREFETCHING void PrefetchStatics(const CompositionFiles& files) const {
    if (m_entriesLeft > kEntryAheadBlocks * m_step) {
      PrefetchEntry(m_entry + kEntryAheadBlocks * m_step * static_cast<std::int64_t>(kStaticIndexEntrySize));
    }
    if (m_entriesLeft <= kStaticsAheadBlocks * m_step) return;
    const std::uint8_t* entry = m_entry + kStaticsAheadBlocks * m_step * static_cast<std::int64_t>(kStaticIndexEntrySize);
    const std::uint32_t offset = EntryOffset(entry);
    const std::uint32_t length = EntryLength(entry);
    const std::span<const std::uint8_t> data = files.bytes.staticsFile;
    if (offset == kNoStatics || offset >= data.size()) return;
    // Every 64-byte line the records touch, the last one too when the run
    // does not start on a line. Most runs of a block span one to three
    // lines: those three go without a loop (whose varying length the
    // processor mispredicted once a block; a line asked for beyond a short
    // run is mostly the next block's records), only longer runs loop over
    // the rest.
    const std::uint8_t* const first = data.data() + offset;
    const std::size_t end = std::min<std::size_t>(data.size(), std::size_t{offset} + length);
    const std::uint8_t* const last = data.data() + std::max<std::size_t>(end, std::size_t{offset} + 1) - 1;
    Prefetch(first);
    Prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(first) + 64));  // perhaps past the file
    Prefetch(last);
    if (last - first >= 128) {
      const auto line = [](const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p) / 64; };
      for (const std::uint8_t* at = first + 128; line(at) < line(last); at += 64) Prefetch(at);
    }
  }

  std::int32_t m_step = 1;
  std::uint32_t m_block = 0;               // the column's next drawn block
  const std::uint8_t* m_record = nullptr;  // its base record, when `m_left` > 0
  std::int64_t m_left = 0;                 // base records from `m_record` on, one after the other
  std::size_t m_segment = 0;               // where the last base record was found
  bool m_mapEnded = false;                 // no base record lies at or beyond `m_block`
  const std::uint8_t* m_entry = nullptr;   // its base static index entry, when `m_entriesLeft` > 0
  std::int64_t m_entriesLeft = 0;
  bool m_skipped = false;                  // the whole column is not drawn
  ListWalk m_mapList;
  ListWalk m_staticsList;
};

}  // namespace orvane::composition

#undef ORVANE_PREFETCHING
