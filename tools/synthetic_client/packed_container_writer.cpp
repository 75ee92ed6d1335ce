/*
 * Builds packed container files in memory, byte by byte in little-endian order, from named entries
 * or from a map file cut into chunks. A map file is first cut into named chunks, which then become
 * entries listed in a chain of table blocks with their data behind each block. Offsets are
 * absolute positions in the growing output, so links are written once their target's position is
 * known. A second builder lays out a single table whose entries all share one compressed stream.
 */
#include "tools/synthetic_client/packed_container_writer.h"

#include <zlib.h>

#include <algorithm>
#include <random>

#include "base/little_endian.h"
#include "mapcontrol/data/name_hash.h"
#include "mapcontrol/data/packed_container.h"

namespace orvane::tools {
namespace {

// Overwrites eight bytes in place, so the field must already have been appended; out is not grown.
void PutU64LE(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0, 1, ..., n-1 in an order that depends only on `seed` (the standard
// library's shuffle may differ between implementations).
std::vector<std::size_t> Shuffled(std::size_t n, std::uint32_t seed) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::mt19937 random(seed);
  // The modulo keeps the order reproducible, as a standard distribution may also differ between
  // implementations. With n of 0 or 1 nothing is swapped.
  for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
  return order;
}

}  // namespace

std::vector<std::uint8_t> PackEntries(const std::vector<PackedFileEntry>& entries,
                                      const PackOptions& options) {
  std::vector<std::uint8_t> out;
  base::AppendU32LE(out, kPackedContainerMagic);
  base::AppendU32LE(out, 5);           // version
  base::AppendU32LE(out, 0xFD23EC43);  // signature
  base::AppendU64LE(out, 0);           // first table block, filled in below
  base::AppendU32LE(out, options.tableCapacity);
  base::AppendU32LE(out, static_cast<std::uint32_t>(entries.size()));
  out.resize(40, 0);  // the rest of the header, not interpreted

  // Each table block is followed by the data of the entries it lists. The
  // entries go to the blocks in one shuffled order, and each block's data is
  // stored in another; the last block is padded with unused entries.
  const std::vector<std::size_t> listed = Shuffled(entries.size(), options.seed);
  const std::size_t capacity = std::max<std::uint32_t>(options.tableCapacity, 1);
  // Rounds up: 5 entries at capacity 2 give (5 + 1) / 2 = 3 blocks, the last with one used slot.
  // No entries still give one block of unused slots, so the header's link has a target.
  const std::size_t blocks = std::max<std::size_t>(1, (listed.size() + capacity - 1) / capacity);
  std::uint64_t previousNext = kPackedFirstTableField;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::uint64_t at = out.size();
    PutU64LE(out, previousNext, at);
    // The next-block field follows the 4-byte capacity. In the last block it stays 0, which ends
    // the chain.
    previousNext = at + 4;
    const std::size_t begin = k * capacity;
    const std::size_t count = std::min(listed.size(), begin + capacity) - begin;
    base::AppendU32LE(out, static_cast<std::uint32_t>(capacity));
    base::AppendU64LE(out, 0);  // next block, filled in by the next one
    out.resize(out.size() + capacity * kPackedEntrySize, 0);
    // j is the slot in the table, while the loop order decides where the data lands. Adding k
    // gives each block its own shuffle.
    for (std::size_t j : Shuffled(count, options.seed * 7 + static_cast<std::uint32_t>(k))) {
      const PackedFileEntry& e = entries[listed[begin + j]];
      std::vector<std::uint8_t> stored = e.data;
      if (options.zlib) {
        // compressBound gives the worst-case size; compress then sets size to the length used, and
        // the buffer is cut to it.
        uLongf size = compressBound(static_cast<uLong>(e.data.size()));
        stored.resize(size);
        compress(stored.data(), &size, e.data.data(), static_cast<uLong>(e.data.size()));
        stored.resize(size);
      }
      std::vector<std::uint8_t> entry;
      // Taken before anything is appended, so the offset points at the data header, with the
      // stored bytes dataHeaderLength further on.
      base::AppendU64LE(entry, out.size());
      base::AppendU32LE(entry, options.dataHeaderLength);
      base::AppendU32LE(entry, static_cast<std::uint32_t>(stored.size()));
      base::AppendU32LE(entry, static_cast<std::uint32_t>(e.data.size()));
      base::AppendU64LE(entry, HashEntryName(e.name));
      // The checksum covers the unpacked data, even when the stored bytes are compressed. The
      // inner call yields Adler-32's starting value.
      base::AppendU32LE(entry, static_cast<std::uint32_t>(
                             adler32(adler32(0, nullptr, 0), e.data.data(),
                                     static_cast<uInt>(e.data.size()))));
      base::AppendU16LE(entry, options.zlib ? kPackedZlib : kPackedStored);
      // The fields add up to 34 bytes, which must equal kPackedEntrySize or the copy would run
      // into the next slot.
      std::copy(entry.begin(), entry.end(),
                out.begin() + static_cast<std::ptrdiff_t>(at + kPackedTableHeaderSize + j * kPackedEntrySize));
      for (std::uint32_t i = 0; i < options.dataHeaderLength; ++i) {
        out.push_back(static_cast<std::uint8_t>(0xA5 ^ i));
      }
      out.insert(out.end(), stored.begin(), stored.end());
    }
  }
  return out;
}

std::vector<PackedFileEntry> MapFileChunks(std::span<const std::uint8_t> mapFile, int mapNumber,
                                           const PackOptions& options) {
  // Ten bytes with a chunkLength of 4 become chunks of 4, 4 and 2 bytes. The index in each name
  // preserves the chunk's position when packing shuffles the entries; an empty file gives no
  // chunks.
  std::vector<PackedFileEntry> chunks;
  const std::size_t step = std::max<std::uint32_t>(options.chunkLength, 1);
  for (std::size_t at = 0, i = 0; at < mapFile.size(); at += step, ++i) {
    const std::size_t n = std::min(step, mapFile.size() - at);
    chunks.push_back({PackedChunkName(mapNumber, static_cast<std::uint32_t>(i)),
                      {mapFile.begin() + at, mapFile.begin() + at + n}});
  }
  return chunks;
}

std::vector<std::uint8_t> PackMapFile(std::span<const std::uint8_t> mapFile, int mapNumber,
                                      const PackOptions& options) {
  return PackEntries(MapFileChunks(mapFile, mapNumber, options), options);
}

// Every entry has its own chunk name but the same offset, sizes and checksum, so the chunk unpacks
// entryCount times while being stored once.
std::vector<std::uint8_t> PackSharedStream(int mapNumber, std::uint32_t entryCount,
                                           std::span<const std::uint8_t> chunk) {
  std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(chunk.size())));
  uLongf streamSize = static_cast<uLongf>(stream.size());
  compress2(stream.data(), &streamSize, chunk.data(), static_cast<uLong>(chunk.size()), 9);
  stream.resize(streamSize);
  std::vector<std::uint8_t> out;
  base::AppendU32LE(out, kPackedContainerMagic);
  base::AppendU32LE(out, 5);
  base::AppendU32LE(out, 0xFD23EC43);
  base::AppendU64LE(out, 40);  // the one table block follows the header
  base::AppendU32LE(out, entryCount);
  base::AppendU32LE(out, entryCount);
  out.resize(40, 0);
  base::AppendU32LE(out, entryCount);
  base::AppendU64LE(out, 0);
  // The stream starts right after the full table, so its offset is known before any entry is
  // written: 3 entries of 34 bytes after 52 bytes of headers put it at 154.
  const std::uint64_t data = out.size() + std::uint64_t{entryCount} * kPackedEntrySize;
  const auto checksum = static_cast<std::uint32_t>(
      adler32(adler32(0, nullptr, 0), chunk.data(), static_cast<uInt>(chunk.size())));
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    base::AppendU64LE(out, data);
    base::AppendU32LE(out, 0);
    base::AppendU32LE(out, static_cast<std::uint32_t>(stream.size()));
    base::AppendU32LE(out, static_cast<std::uint32_t>(chunk.size()));
    base::AppendU64LE(out, HashEntryName(PackedChunkName(mapNumber, i)));
    base::AppendU32LE(out, checksum);
    base::AppendU16LE(out, kPackedZlib);
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

std::string PackedMapFileName(int mapNumber) {
  return "map" + std::to_string(mapNumber) + "LegacyMUL.uop";
}

}  // namespace orvane::tools
