#include "mapcontrol/data/packed_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "mapcontrol/data/name_hash.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane {
namespace {

using tools::PackMapFile;
using tools::PackOptions;

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A map file of 60 blocks in chunks of 700 bytes: records straddle chunks,
// there are 17 chunks (the last one shorter) in table blocks of 5.
constexpr std::size_t kMapBytes = 60 * 196;
PackOptions SmallChunks() {
  PackOptions options;
  options.chunkLength = 700;
  options.tableCapacity = 5;
  options.seed = 3;
  return options;
}

// Where the entries of a well-formed container lie: walked from the header
// without any of the reader's guards.
struct TableWalk {
  std::vector<std::uint64_t> blocks;   // offsets of the table blocks, in chain order
  std::vector<std::uint64_t> entries;  // offsets of every used entry, in table order
};
TableWalk WalkTables(std::span<const std::uint8_t> file) {
  TableWalk walk;
  for (std::uint64_t at = base::ReadU64LE(file, kPackedFirstTableField); at != 0;
       at = base::ReadU64LE(file, at + 4)) {
    walk.blocks.push_back(at);
    const std::uint32_t count = base::ReadU32LE(file, at);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t e = at + kPackedTableHeaderSize + i * kPackedEntrySize;
      if (base::ReadU64LE(file, e) != 0) walk.entries.push_back(e);
    }
  }
  return walk;
}

// The entry of chunk `chunk` of map `mapNumber`.
std::uint64_t EntryOfChunk(std::span<const std::uint8_t> file, int mapNumber, std::uint32_t chunk) {
  const std::uint64_t hash = HashEntryName(PackedChunkName(mapNumber, chunk));
  for (std::uint64_t e : WalkTables(file).entries) {
    if (base::ReadU64LE(file, e + 20) == hash) return e;
  }
  ADD_FAILURE() << "no entry for chunk " << chunk;
  return 0;
}

void PutU64(std::vector<std::uint8_t>& file, std::uint64_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutU32(std::vector<std::uint8_t>& file, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(PackedContainerTest, MagicIsMYP) {
  const std::uint8_t magic[] = {'M', 'Y', 'P', 0, 1};
  EXPECT_TRUE(HasPackedMagic(magic));
  EXPECT_FALSE(HasPackedMagic(std::span(magic, 3)));
  const std::uint8_t other[] = {'M', 'Y', 'P', 1};
  EXPECT_FALSE(HasPackedMagic(other));
}

TEST(PackedContainerTest, ChunkNames) {
  EXPECT_EQ(PackedChunkName(0, 0), "build/map0legacymul/00000000.dat");
  EXPECT_EQ(PackedChunkName(2, 14), "build/map2legacymul/00000014.dat");
  EXPECT_EQ(PackedChunkName(3, 12345678), "build/map3legacymul/12345678.dat");
}

TEST(PackedContainerTest, MapNumberOfName) {
  const struct {
    std::u16string name;
    std::optional<int> number;
  } cases[] = {
      {u"map0LegacyMUL.uop", 0},
      {u"MAP2LEGACYMUL.UOP", 2},
      {u"C:\\Games\\Client\\map3legacymul.uop", 3},
      {u"/home/p/client/Map12LegacyMul.Uop", 12},
      {u"map0LegacyMUL.uop.bak", std::nullopt},
      {u"mapLegacyMUL.uop", std::nullopt},
      {u"map0.mul", std::nullopt},
      {u"map0LegacyMUL.uop/", std::nullopt},
      {u"xmap0LegacyMUL.uop", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(PackedMapNumberOfName(c.name), c.number);
  }
}

TEST(PackedContainerTest, ShuffledChunksReadBackAsTheMapFile) {
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 1);
  for (bool zlib : {false, true}) {
    SCOPED_TRACE(zlib ? "zlib" : "stored");
    PackOptions options = SmallChunks();
    options.zlib = zlib;
    const std::vector<std::uint8_t> file = PackMapFile(map, 2, options);
    ASSERT_GT(WalkTables(file).blocks.size(), 3u);

    SpanContainerBytes bytes(file);
    const std::vector<PackedEntry> entries = ReadPackedEntries(bytes);
    EXPECT_EQ(entries.size(), 17u);
    const PackedMapLayout layout = LayOutPackedMap(entries, 2);
    ASSERT_EQ(layout.chunks.size(), 17u);
    EXPECT_EQ(layout.Size(), map.size());
    for (std::size_t i = 0; i < layout.chunks.size(); ++i) {
      EXPECT_EQ(layout.chunks[i].mapOffset, i * 700);
      EXPECT_TRUE(layout.chunks[i].entry.has_value());
    }
    // Every record, including those across two chunks, and the whole file.
    std::vector<std::uint8_t> record(196);
    for (std::size_t b = 0; b < 60; ++b) {
      ASSERT_EQ(ReadPackedMapBytes(bytes, layout, b * 196, record.data(), record.size()), 196u);
      EXPECT_EQ(0, std::memcmp(record.data(), map.data() + b * 196, 196)) << "block " << b;
    }
    std::vector<std::uint8_t> whole(map.size());
    ASSERT_EQ(ReadPackedMapBytes(bytes, layout, 0, whole.data(), whole.size()), whole.size());
    EXPECT_EQ(whole, map);
    // Nothing beyond the end.
    EXPECT_EQ(ReadPackedMapBytes(bytes, layout, map.size() - 10, record.data(), 11), 10u);
    EXPECT_EQ(ReadPackedMapBytes(bytes, layout, map.size(), record.data(), 1), 0u);
    // Another map number finds nothing.
    EXPECT_TRUE(LayOutPackedMap(entries, 0).chunks.empty());
  }
}

TEST(PackedContainerTest, MapNumberOfEntriesIsTheOneWithChunkZero) {
  const std::vector<std::uint8_t> file = PackMapFile(RandomBytes(kMapBytes, 2), 3, SmallChunks());
  SpanContainerBytes bytes(file);
  EXPECT_EQ(PackedMapNumberOfEntries(ReadPackedEntries(bytes)), 3);
  EXPECT_EQ(PackedMapNumberOfEntries({}), std::nullopt);
}

TEST(PackedContainerTest, OtherEntriesAreIgnored) {
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 4);
  std::vector<tools::PackedFileEntry> entries = tools::MapFileChunks(map, 0, SmallChunks());
  entries.push_back({"build/map1legacymul/00000000.dat", RandomBytes(300, 5)});
  entries.push_back({"build/tileart/00000000.bin", RandomBytes(300, 6)});
  const std::vector<std::uint8_t> file = tools::PackEntries(entries, SmallChunks());
  SpanContainerBytes bytes(file);
  const PackedMapLayout layout = LayOutPackedMap(ReadPackedEntries(bytes), 0);
  std::vector<std::uint8_t> whole(map.size());
  ASSERT_EQ(layout.Size(), map.size());
  ASSERT_EQ(ReadPackedMapBytes(bytes, layout, 0, whole.data(), whole.size()), whole.size());
  EXPECT_EQ(whole, map);
}

// A damaged container: what is read from it is the original map file where
// it is present, and the chunks named absent are exactly those. The file is
// held in a buffer of exactly its size, so that under AddressSanitizer any
// read outside it fails the test.
struct DamageCase {
  std::string name;
  std::function<void(std::vector<std::uint8_t>& file)> damage;
  std::set<std::uint32_t> absent;  // chunks that read as absent
  std::size_t chunks;              // chunks in the layout (a missing tail shortens it)
};

TEST(PackedContainerTest, DamagedContainersGiveAbsentChunksAndReadNothingOutside) {
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 7);
  const std::vector<std::uint8_t> good = PackMapFile(map, 2, SmallChunks());
  const TableWalk walk = WalkTables(good);
  ASSERT_EQ(walk.blocks.size(), 4u);
  const auto dataOf = [&](std::uint32_t chunk) {
    const std::uint64_t e = EntryOfChunk(good, 2, chunk);
    return base::ReadU64LE(good, e) + base::ReadU32LE(good, e + 8);
  };
  // Chunks listed in each table block, in chain order.
  std::vector<std::set<std::uint32_t>> listedIn(walk.blocks.size());
  for (std::uint32_t c = 0; c < 17; ++c) {
    const std::uint64_t e = EntryOfChunk(good, 2, c);
    for (std::size_t k = 0; k < walk.blocks.size(); ++k) {
      if (e > walk.blocks[k] && e < walk.blocks[k] + kPackedTableHeaderSize + 5 * kPackedEntrySize) {
        listedIn[k].insert(c);
      }
    }
  }
  const auto chunksAfterBlock = [&](std::size_t k) {
    std::set<std::uint32_t> s;
    for (std::size_t j = k; j < listedIn.size(); ++j) s.insert(listedIn[j].begin(), listedIn[j].end());
    return s;
  };
  const std::uint64_t lastBlock = walk.blocks.back();
  const std::uint32_t c5 = 5, c9 = 9;

  const std::vector<DamageCase> cases = {
      {"intact", [](auto&) {}, {}, 17},
      {"cut inside the header", [](auto& f) { f.resize(20); }, {}, 0},
      {"no magic", [](auto& f) { f[0] = 'X'; }, {}, 0},
      {"cut inside a table block",
       [&](auto& f) { f.resize(lastBlock + kPackedTableHeaderSize + 2 * kPackedEntrySize + 10); },
       {}, 0 /* set below */},
      {"cut inside a chunk", [&](auto& f) { f.resize(dataOf(c9) + 100); }, {}, 0 /* set below */},
      {"looping chain",
       [&](auto& f) { PutU64(f, walk.blocks.back() + 4, walk.blocks[1]); }, {}, 17},
      {"chain running outside the file",
       [&](auto& f) { PutU64(f, walk.blocks[1] + 4, f.size() - 4); }, {}, 0 /* set below */},
      {"chunk missing", [&](auto& f) { PutU64(f, EntryOfChunk(good, 2, c5), 0); }, {5}, 17},
      {"last chunk missing", [&](auto& f) { PutU64(f, EntryOfChunk(good, 2, 16), 0); }, {}, 16},
      {"entry pointing outside the file",
       [&](auto& f) { PutU64(f, EntryOfChunk(good, 2, c9), f.size() - 50); }, {9}, 17},
      {"entry length beyond the file",
       [&](auto& f) { PutU32(f, EntryOfChunk(good, 2, c5) + 12, 0xFFFFFFF0); }, {5}, 17},
      {"entry offset negative",
       [&](auto& f) { PutU64(f, EntryOfChunk(good, 2, c5), 0x8000000000000010ull); }, {5}, 17},
      {"compression flag 3",
       [&](auto& f) { f[EntryOfChunk(good, 2, c9) + 32] = 3; }, {9}, 17},
      {"table count far too large",
       [&](auto& f) { PutU32(f, walk.blocks[0], 0x7FFFFFFF); }, {}, 0 /* set below */},
      {"table count negative",
       [&](auto& f) { PutU32(f, walk.blocks[1], 0xFFFFFFFF); }, {}, 0 /* set below */},
  };

  for (DamageCase c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = good;
    c.damage(file);
    // Work out the expectation of the cases whose effect depends on where the
    // writer put things.
    if (c.name == "cut inside a table block") {
      // The entries of the last block survive in part, but their data lay
      // after the cut.
      c.chunks = 17;
      const std::set<std::uint32_t> lost = listedIn.back();
      while (c.chunks > 0 && lost.count(static_cast<std::uint32_t>(c.chunks - 1))) --c.chunks;
      for (std::uint32_t ch : lost) {
        if (ch < c.chunks) c.absent.insert(ch);
      }
    } else if (c.name == "cut inside a chunk") {
      // Every chunk whose data reaches past the cut is gone (chunk 9 and all
      // stored after it).
      std::set<std::uint32_t> gone;
      for (std::uint32_t ch = 0; ch < 17; ++ch) {
        const std::uint64_t e = EntryOfChunk(good, 2, ch);
        if (dataOf(ch) + base::ReadU32LE(good, e + 12) > file.size()) gone.insert(ch);
      }
      ASSERT_TRUE(gone.count(9));
      c.chunks = 17;
      while (c.chunks > 0 && gone.count(static_cast<std::uint32_t>(c.chunks - 1))) --c.chunks;
      for (std::uint32_t ch : gone) {
        if (ch < c.chunks) c.absent.insert(ch);
      }
    } else if (c.name == "chain running outside the file" || c.name == "table count negative" ||
               c.name == "table count far too large") {
      // Only the blocks before the damage are read in full.
      std::set<std::uint32_t> lost;
      if (c.name == "chain running outside the file") lost = chunksAfterBlock(2);
      if (c.name == "table count negative") lost = listedIn[1];
      if (c.name == "table count far too large") {
        // The block's own entries are read, then what follows it as if it
        // were entries (none of which names a chunk), and the walk ends.
        lost = chunksAfterBlock(1);
      }
      c.chunks = 17;
      while (c.chunks > 0 && lost.count(static_cast<std::uint32_t>(c.chunks - 1))) --c.chunks;
      for (std::uint32_t ch : lost) {
        if (ch < c.chunks) c.absent.insert(ch);
      }
    }

    // A buffer of exactly the file's size.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size()]);
    std::memcpy(exact.get(), file.data(), file.size());
    SpanContainerBytes bytes(std::span<const std::uint8_t>(exact.get(), file.size()));
    const PackedMapLayout layout = LayOutPackedMap(ReadPackedEntries(bytes), 2);
    ASSERT_EQ(layout.chunks.size(), c.chunks);
    for (std::uint32_t ch = 0; ch < layout.chunks.size(); ++ch) {
      SCOPED_TRACE(ch);
      // Chunks keep their places in the map file even after a missing one.
      EXPECT_EQ(layout.chunks[ch].mapOffset, ch * 700u);
      const std::size_t n = layout.chunks[ch].length;
      std::vector<std::uint8_t> got(n);
      const bool read = ReadPackedMapBytes(bytes, layout, ch * 700u, got.data(), n) == n;
      EXPECT_EQ(read, !c.absent.count(ch));
      if (read) {
        EXPECT_EQ(0, std::memcmp(got.data(), map.data() + ch * 700u, n));
      }
    }
  }
}

// A container's map file supplies no more bytes than the map has, and no
// stored byte for two chunks: however many entries share one stream, and
// however much they claim, what its layout gives is bounded by the map.
TEST(PackedContainerTest, SharedStreamsAndClaimsPastTheMapGiveNothing) {
  // 3,000 entries sharing one stream of 802,816 zero bytes (about 2.4 GB
  // claimed by a file of about 100 kB).
  const std::vector<std::uint8_t> zeros(4096 * 196, 0);
  const std::vector<std::uint8_t> shared = tools::PackSharedStream(0, 3000, zeros);
  EXPECT_LT(shared.size(), 110000u);
  SpanContainerBytes sharedBytes(shared);
  const PackedMapLayout sharing = LayOutPackedMap(ReadPackedEntries(sharedBytes), 0);
  ASSERT_EQ(sharing.chunks.size(), 3000u);
  for (const PackedChunk& chunk : sharing.chunks) ASSERT_FALSE(chunk.entry) << "chunk at " << chunk.mapOffset;

  // Distinct chunks that together claim more than the map: those past its
  // complete size are absent, the others read.
  EXPECT_EQ(PackedMapSizeLimit(0), 89915392u);
  EXPECT_EQ(PackedMapSizeLimit(1), 89915392u);
  EXPECT_EQ(PackedMapSizeLimit(2), 11289600u);
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 9);
  PackOptions options = SmallChunks();
  options.zlib = true;
  std::vector<std::uint8_t> file = PackMapFile(map, 2, options);
  // Chunk 1 claims to end right at the limit.
  PutU32(file, EntryOfChunk(file, 2, 1) + 16, 11289600 - 700);
  SpanContainerBytes bytes(file);
  const PackedMapLayout layout = LayOutPackedMap(ReadPackedEntries(bytes), 2);
  ASSERT_EQ(layout.chunks.size(), 17u);
  EXPECT_TRUE(layout.chunks[0].entry);
  EXPECT_TRUE(layout.chunks[1].entry);
  std::uint64_t supplied = 0;
  for (const PackedChunk& chunk : layout.chunks) supplied += chunk.entry ? chunk.length : 0;
  EXPECT_LE(supplied, PackedMapSizeLimit(2));
  for (std::size_t i = 2; i < layout.chunks.size(); ++i) EXPECT_FALSE(layout.chunks[i].entry) << i;
  std::vector<std::uint8_t> got(700);
  ASSERT_EQ(ReadPackedMapBytes(bytes, layout, 0, got.data(), 700), 700u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), map.begin()));
}

// Two chunks listing overlapping bytes of the file are both absent; the
// chunks around them stay.
TEST(PackedContainerTest, ChunksWhoseDataOverlapAreAbsent) {
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 10);
  std::vector<std::uint8_t> file = PackMapFile(map, 2, SmallChunks());
  const std::uint64_t e4 = EntryOfChunk(file, 2, 4);
  const std::uint64_t e7 = EntryOfChunk(file, 2, 7);
  PutU64(file, e7, base::ReadU64LE(file, e4) + 6);  // chunk 7's data starts inside chunk 4's
  SpanContainerBytes bytes(file);
  const PackedMapLayout layout = LayOutPackedMap(ReadPackedEntries(bytes), 2);
  ASSERT_EQ(layout.chunks.size(), 17u);
  for (std::size_t i = 0; i < layout.chunks.size(); ++i) {
    EXPECT_EQ(layout.chunks[i].entry.has_value(), i != 4 && i != 7) << i;
  }
}

TEST(PackedContainerTest, ZlibEntryThatDoesNotDecompressIsAbsent) {
  const std::vector<std::uint8_t> map = RandomBytes(kMapBytes, 8);
  PackOptions options = SmallChunks();
  options.zlib = true;
  std::vector<std::uint8_t> file = PackMapFile(map, 2, options);
  const std::uint64_t e3 = EntryOfChunk(file, 2, 3);
  const std::uint64_t e4 = EntryOfChunk(file, 2, 4);
  const std::uint64_t e5 = EntryOfChunk(file, 2, 5);
  // Chunk 3's stream damaged, chunk 4 claiming a larger decompressed size,
  // chunk 5 one no stream of its length can give (nothing is allocated for
  // it).
  file[base::ReadU64LE(file, e3) + base::ReadU32LE(file, e3 + 8) + 2] ^= 0xFF;
  PutU32(file, e4 + 16, 701);
  PutU32(file, e5 + 16, 0xFFFFFFF0);
  SpanContainerBytes bytes(file);
  const PackedMapLayout layout = LayOutPackedMap(ReadPackedEntries(bytes), 2);
  std::vector<std::uint8_t> got(700);
  EXPECT_EQ(ReadPackedMapBytes(bytes, layout, 2 * 700, got.data(), 700), 700u);
  EXPECT_EQ(ReadPackedMapBytes(bytes, layout, 3 * 700, got.data(), 700), 0u);
  EXPECT_EQ(ReadPackedMapBytes(bytes, layout, 4 * 700 + 1, got.data(), 10), 0u);
  EXPECT_EQ(layout.chunks[5].length, 0xFFFFFFF0u);
  EXPECT_EQ(ReadPackedMapBytes(bytes, layout, layout.chunks[5].mapOffset, got.data(), 10), 0u);
  // A read that runs into an absent chunk stops there.
  EXPECT_EQ(ReadPackedMapBytes(bytes, layout, 2 * 700 + 600, got.data(), 300), 100u);
}

}  // namespace
}  // namespace orvane
