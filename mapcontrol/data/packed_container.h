#pragma once
// The packed container in which current clients keep each map file's bytes
// ("map0LegacyMUL.uop"): a header, a chain of table blocks listing the
// entries by the hash of their names, and the entries' data. A map file is
// the concatenation of its numbered chunk entries, which may lie in the
// file, and in the tables, in any order.
//
// Every read goes through ContainerBytes, which refuses a read that does not
// lie wholly inside the file: a damaged container loses entries or chunks
// and never makes anything read outside it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The first four bytes of a container, "MYP\0".
inline constexpr std::uint32_t kPackedContainerMagic = 0x0050594D;

// File header at offset 0; what follows it up to the first table block is
// not interpreted.
//   +0 u32 magic, +4 u32 version, +8 u32 signature,
//   +12 u64 offset of the first table block,
//   +20 u32 table block capacity, +24 u32 total number of entries
inline constexpr std::size_t kPackedHeaderSize = 28;
inline constexpr std::size_t kPackedFirstTableField = 12;

// Table block: +0 i32 number of entries in this block, +4 u64 offset of the
// next table block (0 ends the chain), then the entries.
inline constexpr std::size_t kPackedTableHeaderSize = 12;

// Table entry, 34 bytes:
//   +0 i64 offset of the entry's data header (0: unused entry),
//   +8 u32 length of the data header (the data follows it),
//   +12 u32 stored length, +16 u32 decompressed length,
//   +20 u64 name hash, +28 u32 Adler-32 of the data, +32 u16 compression
inline constexpr std::size_t kPackedEntrySize = 34;

// Compression flags: stored as is (what map containers use), or zlib.
inline constexpr std::uint16_t kPackedStored = 0;
inline constexpr std::uint16_t kPackedZlib = 1;

// The bytes of a container file: its mapping, or a file read piece by piece.
class ContainerBytes {
 public:
  virtual ~ContainerBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies the `count` bytes at `offset` into `buffer`. Returns false when
  // any of them lies outside the file or cannot be read; `buffer` may then
  // hold anything.
  virtual bool Read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// A container held in memory (a read-only mapping, a buffer in tests).
class SpanContainerBytes final : public ContainerBytes {
 public:
  explicit SpanContainerBytes(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::uint64_t Size() const override { return m_bytes.size(); }
  bool Read(std::uint64_t offset, void* buffer, std::size_t count) override;
  // The `count` bytes at `offset` in place, or an empty span when they do
  // not all lie inside.
  std::span<const std::uint8_t> Slice(std::uint64_t offset, std::uint64_t count) const;

 private:
  std::span<const std::uint8_t> m_bytes;
};

// True when `head` begins with the container's magic.
bool HasPackedMagic(std::span<const std::uint8_t> head);

// A usable entry: its data lies inside the file and its compression is
// known.
struct PackedEntry {
  std::uint64_t nameHash = 0;
  std::uint64_t dataOffset = 0;    // first byte of the data, after its data header
  std::uint32_t storedLength = 0;  // bytes of the data in the file
  std::uint32_t length = 0;        // bytes it gives: storedLength, or decompressed for zlib
  std::uint16_t compression = kPackedStored;
};

// The usable entries of the container, in table order. Unused entries,
// entries whose data does not lie inside the file and entries of any other
// compression are left out. No magic, or a header cut short, gives none.
// The chain walk ends at a table block that lies outside the file or was
// visited before, after the whole entries of a block cut short, and once it
// has read more entries than the file has room for.
std::vector<PackedEntry> ReadPackedEntries(ContainerBytes& file);

// The data of `entry`, decompressed when it is zlib; nothing when it cannot
// be read or does not decompress to exactly `entry.length` bytes.
std::optional<std::vector<std::uint8_t>> ReadPackedEntry(ContainerBytes& file,
                                                         const PackedEntry& entry);

// The name of chunk `chunk` of the map file of map `mapNumber`:
// "build/map<N>legacymul/<chunk as 8 decimal digits>.dat".
std::string PackedChunkName(int mapNumber, std::uint32_t chunk);

// The container of a map file is named after it: "map<N>.mul" is kept in
// "map<N>LegacyMUL.uop", N decimal. The two functions below build and read
// that name.

// The container's name for the map file of the default file name
// `mapFileName` ("map0.mul" gives "map0LegacyMUL.uop"); empty for a name
// that is not "map<N>.mul".
std::u16string PackedMapFileName(std::u16string_view mapFileName);

// The map number a container's file name tells: "map<N>LegacyMUL.uop" in
// any case, N decimal. `path` may be a whole path; only its last component
// counts. Nothing for other names.
std::optional<int> PackedMapNumberOfName(std::u16string_view path);

// For a container whose name does not tell: the smallest map number from 0
// to kLastPackedMapNumber whose chunk 0 the entries hold.
inline constexpr int kLastPackedMapNumber = 99;
std::optional<int> PackedMapNumberOfEntries(std::span<const PackedEntry> entries);

// One chunk of a map file: where it lies in the map file and where its
// bytes are stored. A chunk the container lacks has no entry; its bytes are
// absent.
struct PackedChunk {
  std::uint64_t mapOffset = 0;
  std::uint32_t length = 0;
  std::optional<PackedEntry> entry;
};

// The chunks of one map file, chunk 0 first, each starting where the one
// before it ends.
struct PackedMapLayout {
  std::vector<PackedChunk> chunks;
  // The map file's length: where the last chunk ends.
  std::uint64_t Size() const {
    return chunks.empty() ? 0 : chunks.back().mapOffset + chunks.back().length;
  }
};

// The most bytes the map file of container map number `mapNumber` may have:
// the complete size of that map (89,915,392 bytes for maps 0 and 1, and so
// on), or of the largest map for a number the control does not draw.
std::uint64_t PackedMapSizeLimit(int mapNumber);

// Finds chunks 0, 1, 2, ... of map `mapNumber` among `entries` by their name
// hashes (the first entry of a hash counts). A chunk whose stored bytes
// overlap another chunk's is absent, as is that other one, so that no
// stored byte is read, or inflated, for two chunks; and the bytes of chunks
// that end past PackedMapSizeLimit(mapNumber) are absent, so that a layout
// costs at most what the map costs. A chunk that is missing while
// later ones are present is taken to have the length of the longest chunk
// found, so that the chunks after it keep their places; missing chunks at
// the end shorten the map file. Chunk numbers are tried up to twice the
// number of entries.
PackedMapLayout LayOutPackedMap(std::span<const PackedEntry> entries, int mapNumber);

// Copies up to `count` bytes of the map file, starting at `mapOffset`, into
// `buffer`, across chunks as needed, and returns how many: fewer when an
// absent byte comes first (a missing or unreadable chunk, or the map file's
// end).
std::size_t ReadPackedMapBytes(ContainerBytes& file, const PackedMapLayout& layout,
                               std::uint64_t mapOffset, void* buffer, std::size_t count);

}  // namespace orvane
