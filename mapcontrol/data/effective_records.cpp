/*
 * Resolves a block number to the bytes that apply to it, for terrain and for static objects, with
 * a difference list overriding the base files. Each query first turns the block into a record
 * source, then reads that record from the chosen file and decodes it. Statics take one step more:
 * the index entry found this way gives the offset and length of a run in the matching statics
 * file.
 */
#include "mapcontrol/data/effective_records.h"

#include <cassert>

namespace orvane {

RecordSource EffectiveRecordSource(const DifferenceList& list, std::uint32_t blockNumber) {
  const std::int32_t position = FindDifferencePosition(list, blockNumber);
  // Unlisted blocks use their own number as the record: block 5 reads base record 5, but listed at
  // position 2 it reads difference record 2.
  if (position == -1) return RecordSource{false, blockNumber};
  // Any other negative position lies before the file's start: the sign
  // extension makes it a record number that no file holds.
  return RecordSource{true, static_cast<std::uint64_t>(static_cast<std::int64_t>(position))};
}

std::span<const std::uint8_t> EffectiveBlockRecord(const MapFileBytes& files,
                                                   const DifferenceList& mapList,
                                                   std::uint32_t blockNumber) {
  const RecordSource source = EffectiveRecordSource(mapList, blockNumber);
  // A listed block is read from the difference file alone, with no second try at the base file.
  return RecordBytes(source.fromDifference ? files.mapDifferenceFile : files.mapFile,
                     kMapBlockSize, source.record);
}

std::optional<MapBlock> EffectiveBlock(const MapFileBytes& files, const DifferenceList& mapList,
                                       std::uint32_t blockNumber) {
  return DecodeMapBlock(EffectiveBlockRecord(files, mapList, blockNumber));
}

StaticRecord StaticRun::operator[](std::size_t i) const {
  assert(i < size());
  return *DecodeStaticRecord(m_bytes.subspan(i * kStaticRecordSize, kStaticRecordSize));
}

namespace {

struct IndexLookup {
  std::optional<StaticIndexEntry> entry;
  std::span<const std::uint8_t> statics;  // the file the entry's offset points into
};

// Picks the entry and its statics file together, since an offset has meaning only in the file its
// index belongs to.
IndexLookup LookUpStaticIndex(const MapFileBytes& files, const DifferenceList& staticsList,
                              std::uint32_t blockNumber) {
  const RecordSource source = EffectiveRecordSource(staticsList, blockNumber);
  if (source.fromDifference) {
    return {DecodeStaticIndexEntry(
                RecordBytes(files.staticIndexDifferenceFile, kStaticIndexEntrySize, source.record)),
            files.staticsDifferenceFile};
  }
  return {DecodeStaticIndexEntry(RecordBytes(files.staticIndexFile, kStaticIndexEntrySize,
                                             source.record)),
          files.staticsFile};
}

}  // namespace

std::optional<StaticIndexEntry> EffectiveStaticIndexEntry(const MapFileBytes& files,
                                                          const DifferenceList& staticsList,
                                                          std::uint32_t blockNumber) {
  return LookUpStaticIndex(files, staticsList, blockNumber).entry;
}

StaticRun EffectiveStatics(const MapFileBytes& files, const DifferenceList& staticsList,
                           std::uint32_t blockNumber) {
  const IndexLookup lookup = LookUpStaticIndex(files, staticsList, blockNumber);
  if (!lookup.entry || !lookup.entry->HasStatics()) return {};
  const std::uint64_t offset = lookup.entry->offset;
  const std::uint64_t bytes = std::uint64_t{lookup.entry->RecordCount()} * kStaticRecordSize;
  // Testing the offset first keeps the subtraction from wrapping. With 70 bytes, offset 63 and two
  // 7-byte records, 14 > 7 gives an empty run.
  if (offset > lookup.statics.size() || bytes > lookup.statics.size() - offset) return {};
  return StaticRun(lookup.statics.subspan(static_cast<std::size_t>(offset),
                                          static_cast<std::size_t>(bytes)));
}

}  // namespace orvane
