/*
 * Reads a container that holds a map in separately stored or deflated chunks and serves it as if
 * it were the plain map file. ReadPackedEntries walks the chain of tables and collects the usable
 * entries; LayOutPackedMap finds the chunks among them by name hash and gives each its place in
 * the plain map; ReadPackedMapBytes then turns a map offset into reads of those chunks. Damage
 * costs as little as possible: a bad entry or chunk is left out, while the others keep their
 * places.
 */
#include "mapcontrol/data/packed_container.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

#include "base/little_endian.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/name_hash.h"

namespace orvane {
namespace {

// Entries are read in pieces of this many, so that a block claiming a huge
// count costs no more memory than a small one.
constexpr std::size_t kEntriesPerRead = 1024;

// Needs at least 34 bytes. The data does not start at the entry's offset but after a header whose
// length is at +8: offset 1000 with header length 12 gives dataOffset 1012.
std::optional<PackedEntry> DecodeEntry(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  const auto offset = static_cast<std::int64_t>(base::ReadU64LE(bytes, 0));
  if (offset <= 0) return std::nullopt;  // unused, or before the file's start
  PackedEntry entry;
  // The offset is below 2^63 here, so adding a 32-bit length cannot wrap.
  entry.dataOffset = static_cast<std::uint64_t>(offset) + base::ReadU32LE(bytes, 8);
  entry.storedLength = base::ReadU32LE(bytes, 12);
  entry.nameHash = base::ReadU64LE(bytes, 20);
  entry.compression = base::ReadU16LE(bytes, 32);
  // The first test must come first: it keeps the subtraction in the second from going below zero.
  if (entry.dataOffset > fileSize || entry.storedLength > fileSize - entry.dataOffset) {
    return std::nullopt;
  }
  switch (entry.compression) {
    // A stored entry's own length field at +16 is ignored, so its two lengths always agree.
    // ReadPackedMapBytes relies on this when it reads part of a stored chunk straight from the
    // file.
    case kPackedStored: entry.length = entry.storedLength; break;
    case kPackedZlib: entry.length = base::ReadU32LE(bytes, 16); break;
    default: return std::nullopt;
  }
  return entry;
}

}  // namespace

// All or nothing: a range that is not wholly inside gives an empty slice, whose size differs from
// any count but 0.
bool SpanContainerBytes::Read(std::uint64_t offset, void* buffer, std::size_t count) {
  const std::span<const std::uint8_t> slice = Slice(offset, count);
  if (slice.size() != count) return false;
  // An empty slice may have a null pointer, which memcpy must not be given even for zero bytes.
  if (count != 0) std::memcpy(buffer, slice.data(), count);
  return true;
}

std::span<const std::uint8_t> SpanContainerBytes::Slice(std::uint64_t offset,
                                                        std::uint64_t count) const {
  // Compares count with what is left after offset, because offset + count could wrap.
  if (offset > m_bytes.size() || count > m_bytes.size() - offset) return {};
  return m_bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

bool HasPackedMagic(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && base::ReadU32LE(head, 0) == kPackedContainerMagic;
}

// A failed read ends the walk but keeps the entries gathered so far. A wrong header gives an empty
// list, which the caller cannot tell from a container without usable entries.
std::vector<PackedEntry> ReadPackedEntries(ContainerBytes& file) {
  std::vector<PackedEntry> entries;
  std::array<std::uint8_t, kPackedHeaderSize> header{};
  if (!file.Read(0, header.data(), header.size()) || !HasPackedMagic(header)) return entries;
  const std::uint64_t fileSize = file.Size();

  // A container cannot list more entries than it has room for; a chain that
  // claims more overlaps itself.
  std::uint64_t budget = fileSize / kPackedEntrySize;
  std::set<std::uint64_t> visited;
  std::vector<std::uint8_t> piece;
  std::uint64_t at = base::ReadU64LE(header, kPackedFirstTableField);
  // Offset 0 ends the chain. A table seen before ends it too, so a chain that loops back still
  // terminates.
  while (at != 0 && visited.insert(at).second) {
    std::array<std::uint8_t, kPackedTableHeaderSize> block{};
    if (!file.Read(at, block.data(), block.size())) break;
    const auto declared = static_cast<std::int32_t>(base::ReadU32LE(block, 0));
    const std::uint64_t next = base::ReadU64LE(block, 4);
    const std::uint64_t first = at + kPackedTableHeaderSize;
    // The header read above succeeded, so first is not past the end of the file and the
    // subtraction cannot wrap.
    const std::uint64_t room = (fileSize - first) / kPackedEntrySize;
    // A negative count is treated as an empty table, and the walk goes on to the next one.
    const std::uint64_t wanted = declared > 0 ? static_cast<std::uint64_t>(declared) : 0;
    const std::uint64_t count = std::min({wanted, room, budget});
    // Slots are charged before they are decoded, so unused ones count against the budget too.
    budget -= count;
    for (std::uint64_t done = 0; done < count;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kEntriesPerRead));
      piece.resize(n * kPackedEntrySize);
      if (!file.Read(first + done * kPackedEntrySize, piece.data(), piece.size())) return entries;
      for (std::size_t i = 0; i < n; ++i) {
        const std::span<const std::uint8_t> bytes(piece.data() + i * kPackedEntrySize, kPackedEntrySize);
        if (std::optional<PackedEntry> entry = DecodeEntry(bytes, fileSize)) entries.push_back(*entry);
      }
      done += n;
    }
    // A block cut short, or one more than the file has room for, ends the
    // walk: what follows it is not a table.
    if (count < wanted) break;
    at = next;
  }
  return entries;
}

std::optional<std::vector<std::uint8_t>> ReadPackedEntry(ContainerBytes& file,
                                                         const PackedEntry& entry) {
  if (entry.compression != kPackedStored && entry.compression != kPackedZlib) return std::nullopt;
  // Deflate expands at most 1032 to 1: a larger decompressed length is a
  // damaged entry, whatever its stream holds.
  if (entry.compression == kPackedZlib &&
      std::uint64_t{entry.length} > std::uint64_t{entry.storedLength} * 1032 + 64) {
    // For 10 stored bytes the limit is 10 * 1032 + 64 = 10384.
    return std::nullopt;
  }
  // For an entry from ReadPackedEntries the stored length is at most the file size, which bounds
  // this buffer.
  std::vector<std::uint8_t> stored(entry.storedLength);
  if (!file.Read(entry.dataOffset, stored.data(), stored.size())) return std::nullopt;
  if (entry.compression == kPackedStored) return stored;

  // Inflated in pieces, so that memory grows only with what the stream
  // really gives, up to the length the entry claims and not a byte more.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> data;
  constexpr std::size_t kPiece = 256 * 1024;
  stream.next_in = stored.data();
  stream.avail_in = static_cast<uInt>(stored.size());
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t at = data.size();
    // Asks for one byte more than is still due, so that a stream that gives too much is noticed.
    // At this point data never exceeds entry.length, so the subtraction holds. A length of 300000
    // takes pieces of at most 262144 and then 37857 bytes.
    const std::size_t more = std::min<std::size_t>(kPiece, entry.length - at + 1);
    data.resize(at + more);
    stream.next_out = data.data() + at;
    stream.avail_out = static_cast<uInt>(more);
    status = inflate(&stream, Z_NO_FLUSH);
    data.resize(at + (more - stream.avail_out));
    if (data.size() > entry.length) break;          // more than it claims
    if (status == Z_OK && stream.avail_out != 0) break;  // wants input it does not have
  }
  inflateEnd(&stream);
  // The stream must end properly and give exactly the claimed length: ReadPackedMapBytes copies by
  // that length and would otherwise read past the end of a shorter result.
  if (status != Z_STREAM_END || data.size() != entry.length) return std::nullopt;
  return data;
}

// Map 0, chunk 0 gives "build/map0legacymul/00000000.dat". The name is only ever hashed, so its
// lower case and zero padding must match to the byte. The longest result has 44 characters and
// fits the buffer.
std::string PackedChunkName(int mapNumber, std::uint32_t chunk) {
  char name[64];
  std::snprintf(name, sizeof name, "build/map%dlegacymul/%08u.dat", mapNumber,
                static_cast<unsigned>(chunk));
  return name;
}

namespace {

// The name rule of map files and their containers: "map<N>.mul" and
// "map<N>LegacyMUL.uop".
constexpr std::u16string_view kMapNamePrefix = u"map";
constexpr std::u16string_view kPlainMapNameSuffix = u".mul";
constexpr std::u16string_view kPackedMapNameSuffix = u"LegacyMUL.uop";

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

}  // namespace

// "map0.mul" becomes "map0LegacyMUL.uop"; other names give an empty string. Unlike
// PackedMapNumberOfName, this compares case exactly. The size test demands at least one character
// between prefix and suffix, so the two cannot overlap.
std::u16string PackedMapFileName(std::u16string_view mapFileName) {
  if (mapFileName.size() <= kMapNamePrefix.size() + kPlainMapNameSuffix.size() ||
      mapFileName.substr(0, kMapNamePrefix.size()) != kMapNamePrefix ||
      mapFileName.substr(mapFileName.size() - kPlainMapNameSuffix.size()) != kPlainMapNameSuffix) {
    return {};
  }
  const std::u16string_view number = mapFileName.substr(
      kMapNamePrefix.size(), mapFileName.size() - kMapNamePrefix.size() - kPlainMapNameSuffix.size());
  for (char16_t c : number) {
    if (c < u'0' || c > u'9') return {};
  }
  return std::u16string(kMapNamePrefix) + std::u16string(number) + std::u16string(kPackedMapNameSuffix);
}

// Looks only at the part after the last slash or backslash and ignores ASCII case:
// "maps/MAP2legacymul.uop" gives 2.
std::optional<int> PackedMapNumberOfName(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (!StartsWithIgnoringCase(name, kMapNamePrefix)) return std::nullopt;
  std::size_t i = kMapNamePrefix.size();
  int number = 0;
  const std::size_t digitsStart = i;
  // Six digits at most keep the number within an int. A seventh stays in the remainder, which then
  // has the wrong length for the suffix.
  while (i < name.size() && name[i] >= u'0' && name[i] <= u'9' && i - digitsStart < 6) {
    number = number * 10 + (name[i] - u'0');
    ++i;
  }
  if (i == digitsStart || name.size() - i != kPackedMapNameSuffix.size()) return std::nullopt;
  if (!StartsWithIgnoringCase(name.substr(i), kPackedMapNameSuffix)) return std::nullopt;
  return number;
}

// Recognises a container by the name of chunk 0, so one without that chunk gives nothing. If
// several maps match, the lowest number wins.
std::optional<int> PackedMapNumberOfEntries(std::span<const PackedEntry> entries) {
  for (int n = 0; n <= kLastPackedMapNumber; ++n) {
    const std::uint64_t hash = HashEntryName(PackedChunkName(n, 0));
    for (const PackedEntry& e : entries) {
      if (e.nameHash == hash) return n;
    }
  }
  return std::nullopt;
}

// A known map is limited to its own complete size, such as 57600 * 196 = 11289600 bytes for map 2;
// any other number gets the size of the largest known map.
std::uint64_t PackedMapSizeLimit(int mapNumber) {
  std::uint64_t largest = 0;
  for (const MapFileSet& set : kMapFileSets) largest = std::max<std::uint64_t>(largest, set.blockCount());
  if (mapNumber >= 0 && mapNumber < kMapCount) {
    return std::uint64_t{kMapFileSets[static_cast<std::size_t>(mapNumber)].blockCount()} * kMapBlockSize;
  }
  return largest * kMapBlockSize;
}

namespace {

// Makes absent every chunk whose stored bytes overlap another chunk's, and
// that other chunk with it: no stored byte gives two chunks.
void DropOverlappingChunks(std::vector<PackedChunk>& chunks) {
  std::vector<std::size_t> order;
  order.reserve(chunks.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // A chunk without stored bytes cannot overlap another.
    if (chunks[i].entry && chunks[i].entry->storedLength > 0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return chunks[a].entry->dataOffset < chunks[b].entry->dataOffset;
  });
  std::vector<std::size_t> overlapping;
  std::uint64_t reach = 0;  // where the data of the chunks so far ends, at most
  std::size_t reacher = 0;  // the chunk that reaches there
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PackedEntry& e = *chunks[order[k]].entry;
    // Comparing with the farthest end, not just the previous chunk, finds overlaps across a short
    // one: with data at 100 to 200, 110 to 120 and 130 to 140, the third overlaps the first but
    // not the second.
    if (k > 0 && e.dataOffset < reach) {
      overlapping.push_back(order[k]);
      overlapping.push_back(reacher);
    }
    const std::uint64_t end = e.dataOffset + e.storedLength;
    if (k == 0 || end > reach) {
      reach = end;
      reacher = order[k];
    }
  }
  // Cleared only after the walk, which still reads the entries. An index may be listed more than
  // once; clearing it again changes nothing.
  for (std::size_t i : overlapping) chunks[i].entry.reset();
}

}  // namespace

// The plain map is the chunks laid end to end in number order. A chunk that is missing or dropped
// keeps its place and length but has no entry, so the chunks after it do not move.
PackedMapLayout LayOutPackedMap(std::span<const PackedEntry> entries, int mapNumber) {
  std::unordered_map<std::uint64_t, const PackedEntry*> byHash;
  byHash.reserve(entries.size());
  // If two entries share a hash, emplace keeps the first.
  for (const PackedEntry& e : entries) byHash.emplace(e.nameHash, &e);

  // Chunk numbers tried, and the entry found for each.
  const std::uint64_t tries = 2 * std::uint64_t{entries.size()} + 2;
  std::vector<const PackedEntry*> found;
  std::size_t lastPresent = 0;
  std::uint32_t longest = 0;
  // Once every entry is accounted for no further chunk can be found.
  std::size_t matched = 0;
  for (std::uint64_t i = 0; i < tries && matched < byHash.size() &&
                            i <= std::numeric_limits<std::uint32_t>::max();
       ++i) {
    const auto it = byHash.find(HashEntryName(PackedChunkName(mapNumber, static_cast<std::uint32_t>(i))));
    found.push_back(it == byHash.end() ? nullptr : it->second);
    if (found.back() != nullptr) {
      ++matched;
      lastPresent = found.size();
      longest = std::max(longest, found.back()->length);
    }
  }
  // Drops the misses after the last chunk found; those before it remain as gaps.
  found.resize(lastPresent);

  PackedMapLayout layout;
  layout.chunks.reserve(found.size());
  std::uint64_t mapOffset = 0;
  for (const PackedEntry* e : found) {
    PackedChunk chunk;
    chunk.mapOffset = mapOffset;
    // A gap is assumed to be as long as the longest chunk found. With chunks 0 and 2 of 1000 bytes
    // and chunk 1 missing, chunk 2 starts at 2000.
    chunk.length = e != nullptr ? e->length : longest;
    if (e != nullptr) chunk.entry = *e;
    mapOffset += chunk.length;
    layout.chunks.push_back(chunk);
  }
  DropOverlappingChunks(layout.chunks);
  // A map file costs no more than its map: the bytes of chunks that end
  // past the map's complete size are absent.
  const std::uint64_t limit = PackedMapSizeLimit(mapNumber);
  for (PackedChunk& chunk : layout.chunks) {
    if (chunk.mapOffset + chunk.length > limit) chunk.entry.reset();
  }
  return layout;
}

// Returns how many bytes it read without a break from mapOffset on. The result falls short of
// count at the end of the map, or at the first chunk that is absent or cannot be read.
std::size_t ReadPackedMapBytes(ContainerBytes& file, const PackedMapLayout& layout,
                               std::uint64_t mapOffset, void* buffer, std::size_t count) {
  if (mapOffset >= layout.Size()) return 0;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, layout.Size() - mapOffset));
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  // The first chunk that ends after mapOffset.
  auto chunk = std::upper_bound(layout.chunks.begin(), layout.chunks.end(), mapOffset,
                                [](std::uint64_t at, const PackedChunk& c) {
                                  // Chunk ends never decrease along the list, as the binary search
                                  // requires.
                                  return at < c.mapOffset + c.length;
                                });
  for (; done < count && chunk != layout.chunks.end(); ++chunk) {
    if (!chunk->entry) break;
    // Nonzero only for the first chunk. With 1000-byte chunks, 700 bytes from offset 1500 take 500
    // from the middle of chunk 1 and then 200 from the start of chunk 2.
    const std::uint64_t within = mapOffset + done - chunk->mapOffset;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, chunk->length - within));
    const PackedEntry& entry = *chunk->entry;
    if (entry.compression == kPackedStored) {
      if (!file.Read(entry.dataOffset + within, out + done, n)) break;
    } else {
      // A deflated chunk is inflated whole on each call, even for a few bytes, so many small reads
      // are costly.
      const std::optional<std::vector<std::uint8_t>> data = ReadPackedEntry(file, entry);
      if (!data) break;
      std::memcpy(out + done, data->data() + within, n);
    }
    done += n;
  }
  return done;
}

}  // namespace orvane
