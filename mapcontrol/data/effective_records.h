#pragma once
// The terrain and the static objects of a block as the client shows them:
// base files overridden by difference files, whole records only.
//
// These work on file contents held in memory (the read-only mappings of a
// composition, or buffers in tests). A record that its file does not hold,
// whether the file is missing, empty or short, is absent and never read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_records.h"

namespace orvane {

// The six data files of one map file set; a missing file is an empty span.
struct MapFileBytes {
  std::span<const std::uint8_t> mapFile = {};
  std::span<const std::uint8_t> staticIndexFile = {};
  std::span<const std::uint8_t> staticsFile = {};
  std::span<const std::uint8_t> mapDifferenceFile = {};
  std::span<const std::uint8_t> staticIndexDifferenceFile = {};
  std::span<const std::uint8_t> staticsDifferenceFile = {};
};

// Where a block's record comes from: record `record` of the base file, or of
// the difference file when the difference list names the block.
struct RecordSource {
  bool fromDifference = false;
  std::uint64_t record = 0;
};

// A listed block is taken from the difference file alone; when that file
// lacks the record the block is absent, not read from the base file.
RecordSource EffectiveRecordSource(const DifferenceList& list, std::uint32_t blockNumber);

// The 196 bytes of the effective terrain record of `blockNumber`, or an
// empty span when it is absent.
std::span<const std::uint8_t> EffectiveBlockRecord(const MapFileBytes& files,
                                                   const DifferenceList& mapList,
                                                   std::uint32_t blockNumber);
std::optional<MapBlock> EffectiveBlock(const MapFileBytes& files, const DifferenceList& mapList,
                                       std::uint32_t blockNumber);

// The whole static records of one block, in file order.
class StaticRun {
 public:
  StaticRun() = default;
  // `bytes` holds a multiple of 7 bytes.
  explicit StaticRun(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  std::size_t size() const { return m_bytes.size() / kStaticRecordSize; }
  bool empty() const { return m_bytes.empty(); }
  StaticRecord operator[](std::size_t i) const;

 private:
  std::span<const std::uint8_t> m_bytes;
};

// The effective static index entry of `blockNumber`, from the statics index
// difference file when the statics difference list names the block; nothing
// when the entry is absent.
std::optional<StaticIndexEntry> EffectiveStaticIndexEntry(const MapFileBytes& files,
                                                          const DifferenceList& staticsList,
                                                          std::uint32_t blockNumber);

// The effective static objects of `blockNumber`: none when the entry is
// absent or has offset kNoStatics, or when its records reach beyond the end
// of their statics file; otherwise length / 7 records.
StaticRun EffectiveStatics(const MapFileBytes& files, const DifferenceList& staticsList,
                           std::uint32_t blockNumber);

// Calls `visit(const StaticRecord&)` for each record of `run` in file order,
// skipping records that stand on no cell of the block.
template <typename Visit>
void ForEachStaticRecord(const StaticRun& run, Visit&& visit) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const StaticRecord record = run[i];
    if (record.IsOnBlock()) visit(record);
  }
}

}  // namespace orvane
