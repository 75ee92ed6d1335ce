/*
 * Builds a whole client out of one seed. Two noise fields give each terrain cell its tile and
 * altitude, a hash of the position then places the objects of each block, and the encoders turn
 * both into the bytes of the map, index and statics files. Generator holds the terrains and writes
 * these base files; Write adds the difference files and the radar colours, while WriteFrom packs
 * or links the files of a client already written. IsPatchedBlock and EffectiveCell serve both the
 * queries and the difference files, so a caller can compare a loaded map with EffectiveCell cell
 * by cell. The radar colours go last in both paths, as the mark of a complete client.
 */
#include "tools/synthetic_client/synthetic_client.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/little_endian.h"
#include "mapcontrol/data/map_file_set.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane::tools {
namespace {

// Terrain tiles. Each kind has a run of shades so that the radar view shows
// depth and height; all lie below 0x4000, where the items' colours begin.
constexpr std::uint16_t kWater = 0x0100;     // 8 shades, shallow to deep
constexpr std::uint16_t kSand = 0x0110;      // 4 shades
constexpr std::uint16_t kGrass = 0x0120;     // 8 shades, low to high
constexpr std::uint16_t kForest = 0x0130;    // 8 shades, low to high
constexpr std::uint16_t kMountain = 0x0140;  // 16 shades, low to high
constexpr std::uint16_t kSnow = 0x0150;      // 4 shades
constexpr std::uint16_t kLava = 0x0160;
constexpr std::uint16_t kCobblestone = 0x0161;
constexpr std::uint16_t kMarble = 0x0162;
constexpr std::uint16_t kWrongTile = 0x0163;  // only in records that a later one replaces
constexpr std::uint16_t kCrystal = 0x0164;

// Items; their colours lie 0x4000 entries after the terrain's.
constexpr std::uint16_t kTree = 0x0C00;  // 4 kinds
constexpr std::uint16_t kRock = 0x0D00;  // 2 kinds
constexpr std::uint16_t kBuriedRock = 0x0D02;  // always below the terrain: never seen
constexpr std::uint16_t kWall = 0x0E00;
constexpr std::uint16_t kRoof = 0x0E01;
constexpr std::uint16_t kStatue = 0x0F00;
constexpr std::uint16_t kWrongItem = 0x0F01;

// Below the lowest land, which starts at 0, so a test for altitude >= 0 tells land from water
// before patching.
constexpr std::int8_t kWaterAltitude = -5;

// Per map number: the tile of its patched blocks and how much they are raised.
constexpr std::array<std::uint16_t, kMapCount> kPatchTile = {kLava, kCobblestone, kMarble, kCrystal};
// Added to the base altitude and clamped by EffectiveCell: on map 0 a cell at 14 becomes 34, while
// one at 120 stops at 127.
constexpr std::array<int, kMapCount> kPatchRaise = {20, 5, 15, 10};

// Patched spots: the map's centre block and a grid of this pitch in blocks.
constexpr int kSpotPitch = 96;

// Spreads every input bit over the whole word with shifts and multiplications that wrap modulo
// 2^32. Zero maps to zero, which is why Hash adds a constant before its first call.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Folds the four values in one at a time, each with its own multiplier and a Mix in between, so
// that swapped coordinates give unrelated results. The outcome depends on nothing but the
// arguments, so cells can be asked for in any order. A changed constant here or in Mix changes the
// world that a given seed stands for.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint32_t h = Mix(a * 0x9E3779B9u + 0x632BE5ABu);
  h = Mix(h ^ (b * 0x85EBCA6Bu));
  h = Mix(h ^ (c * 0xC2B2AE35u));
  return Mix(h ^ (d * 0x27D4EB2Fu));
}

std::int8_t ClampS8(int value) { return static_cast<std::int8_t>(std::clamp(value, -128, 127)); }

// Smooth value noise: octaves of random lattice values, interpolated with a
// smoothstep, halving the period and the weight from octave to octave.
class ValueNoise {
 public:
  // Draws the lattices for the periods 2^maxShift down to 2^minShift cells. maxShift must not be
  // below minShift, or total stays 0 and is divided by at the end.
  ValueNoise(std::uint32_t seed, int width, int height, int maxShift, int minShift) {
    float amplitude = 1.0f;
    float total = 0.0f;
    for (int shift = maxShift; shift >= minShift; --shift) {
      Octave octave;
      octave.shift = shift;
      octave.mask = (1 << shift) - 1;
      octave.scale = 1.0f / static_cast<float>(1 << shift);
      // At reads the lattice point right of and below each cell as well, hence two more than the
      // whole periods. With width 100 and shift 4 there are 6 + 2 = 8 columns; x = 99 lies in
      // column 6 and reads 6 and 7.
      octave.columns = (width >> shift) + 2;
      const int rows = (height >> shift) + 2;
      octave.amplitude = amplitude;
      octave.values.resize(static_cast<std::size_t>(octave.columns) * rows);
      for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < octave.columns; ++i) {
          // The shift takes part in the hash so that each octave gets values of its own. The top
          // 24 bits are kept because a float holds them exactly; divided by 2^24 they give 0 up
          // to, but not including, 1. The octave's weight is multiplied in here, so At can simply
          // add the octaves.
          const std::uint32_t h = Hash(seed, static_cast<std::uint32_t>(shift), i, j);
          octave.values[static_cast<std::size_t>(j) * octave.columns + i] =
              static_cast<float>(h >> 8) * (amplitude / 16777216.0f);
        }
      }
      total += amplitude;
      amplitude *= 0.5f;
      m_octaves.push_back(std::move(octave));
    }
    // Brings the sum of the weighted octaves back to 0 to 1. For shifts 9 to 2 the weights 1, 1/2,
    // ... 1/128 add up to 1.9921875.
    m_normal = 1.0f / total;
  }

  // In 0 to 1, clustered around 0.5.
  float At(int x, int y) const {
    // Needs 0 <= x < width and 0 <= y < height as given to the constructor; nothing checks the
    // lattice index. For x = 600 and shift 9, i is 1 and tx is 88 / 512 = 0.171875, which the
    // smoothstep turns into about 0.078. Its slope is zero at both ends, so no creases show along
    // the lattice lines.
    float sum = 0.0f;
    for (const Octave& o : m_octaves) {
      const int i = x >> o.shift;
      const int j = y >> o.shift;
      float tx = static_cast<float>(x & o.mask) * o.scale;
      float ty = static_cast<float>(y & o.mask) * o.scale;
      tx = tx * tx * (3.0f - 2.0f * tx);
      ty = ty * ty * (3.0f - 2.0f * ty);
      // Points at the upper left lattice value; row[o.columns] is the one directly below it, as
      // the values are stored row by row.
      const float* row = &o.values[static_cast<std::size_t>(j) * o.columns + i];
      const float top = row[0] + (row[1] - row[0]) * tx;
      const float bottom = row[o.columns] + (row[o.columns + 1] - row[o.columns]) * tx;
      sum += top + (bottom - top) * ty;
    }
    return sum * m_normal;
  }

 private:
  struct Octave {
    int shift = 0;
    int mask = 0;
    float scale = 0;
    int columns = 0;
    float amplitude = 0;
    std::vector<float> values;
  };
  std::vector<Octave> m_octaves;
  float m_normal = 1.0f;
};

// The terrain of one map file: maps 0 and 1 share the first.
class TerrainGenerator {
 public:
  // The terrain number goes into the seed so that the terrains of one client differ; adding 1
  // makes terrain 0 depart from the plain seed too. The elevation has octaves down to 4 cells for
  // rough detail, the moisture stops at 16 cells so that forests form larger patches.
  TerrainGenerator(std::uint32_t seed, int terrain, int width, int height)
      : m_seed(seed ^ (0x51ED270Bu * (terrain + 1))),
        m_width(width),
        m_height(height),
        m_elevation(m_seed, width, height, 9, 2),
        m_moisture(m_seed ^ 0xA5A5A5A5u, width, height, 8, 4) {}

  MapCell Cell(int x, int y) const {
    // Sink the land towards the map's edges, so that every map is an ocean
    // with islands and continents.
    const int edge = std::min(std::min(x, m_width - 1 - x), std::min(y, m_height - 1 - y));
    // Runs from 1 on the border to 0 at 320 cells inland and is squared below: the border loses
    // 0.3, a cell 160 cells in loses 0.3 * 0.25 = 0.075, and the interior loses nothing.
    const float falloff = std::max(0.0f, 1.0f - static_cast<float>(edge) / 320.0f);
    const float e = m_elevation.At(x, y) - 0.3f * falloff * falloff;
    // Picks the shade of sand and snow, where the height has no say in it.
    const std::uint32_t jitter = Hash(m_seed, 7, x, y);

    // The bands are tested from low to high, so each test relies on the ones before it having
    // failed. The deeper below 0.47, the darker the shade: e = 0.40 gives 0.07 * 60 = 4.2, shade
    // 4. The cap at 7 keeps deep water within its run of tiles.
    if (e < 0.47f) {
      const int shade = std::min(7, static_cast<int>((0.47f - e) * 60.0f));
      return {static_cast<std::uint16_t>(kWater + shade), kWaterAltitude};
    }
    if (e < 0.49f) {
      return {static_cast<std::uint16_t>(kSand + (jitter & 3)),
              static_cast<std::int8_t>((e - 0.47f) * 150.0f)};
    }
    // For e = 0.553, t is about 0.573, which gives altitude 3 + 12 = 15 and shade 4. Moisture is
    // looked up in this band alone and chooses between two runs of equal length, so the same shade
    // fits both.
    if (e < 0.60f) {
      const float t = (e - 0.49f) / 0.11f;
      const int altitude = 3 + static_cast<int>(t * 22.0f);
      const int shade = std::min(7, static_cast<int>(t * 8.0f));
      const bool forest = m_moisture.At(x, y) > 0.53f;
      return {static_cast<std::uint16_t>((forest ? kForest : kGrass) + shade),
              static_cast<std::int8_t>(altitude)};
    }
    // For e = 0.70, t is about 0.714: shade 11 and altitude 25 + 53 = 78. The band starts at 25
    // and climbs towards 100, where snow takes over.
    if (e < 0.74f) {
      const float t = (e - 0.60f) / 0.14f;
      const int shade = std::min(15, static_cast<int>(t * 16.0f));
      return {static_cast<std::uint16_t>(kMountain + shade),
              static_cast<std::int8_t>(25 + static_cast<int>(t * 75.0f))};
    }
    // The slope is steep enough to leave the signed byte: e = 0.85 would give about 144 and is
    // held at 127.
    return {static_cast<std::uint16_t>(kSnow + (jitter & 3)),
            ClampS8(100 + static_cast<int>((e - 0.74f) * 400.0f))};
  }

  // The seed with the terrain number mixed in, not the client's. BlockStatics draws from it, so
  // each terrain has its own objects as well.
  std::uint32_t seed() const { return m_seed; }

 private:
  // Must stay declared before the two noise members: members are initialised in declaration order,
  // and both noise seeds are taken from it.
  std::uint32_t m_seed;
  int m_width;
  int m_height;
  ValueNoise m_elevation;
  ValueNoise m_moisture;
};

// The end is exclusive: kGrass with 8 shades covers 0x0120 to 0x0127. The count must match the run
// that TerrainGenerator::Cell hands out.
bool IsKind(std::uint16_t tile, std::uint16_t first, int shades) {
  return tile >= first && tile < first + shades;
}

// The static objects of one block, given its 64 cells, in cell order.
void BlockStatics(std::uint32_t seed, int bx, int by, const std::array<MapCell, 64>& cells,
                  std::vector<StaticRecord>& out) {
  // The 11 here and the 13 further down keep the draws for blocks and those for cells apart, even
  // where their coordinates are equal numbers.
  const std::uint32_t blockHash = Hash(seed, 11, bx, by);

  // A small house on level grass: walls around, a roof above the inside.
  bool house = false;
  // An empty rectangle until a house is placed.
  int hx0 = 0, hy0 = 0, hx1 = -1, hy1 = -1;
  // One block in twenty on average is a candidate. Looking at cell 27, column 3 and row 3, rejects
  // most other terrain before all 64 cells are scanned.
  if (blockHash % 20 == 0 && IsKind(cells[27].tileId, kGrass, 8)) {
    int low = 127, high = -128;
    bool grass = true;
    for (const MapCell& c : cells) {
      low = std::min<int>(low, c.altitude);
      high = std::max<int>(high, c.altitude);
      grass = grass && IsKind(c.tileId, kGrass, 8);
    }
    // The whole block must be grass and nearly level, not just the house's footprint, because each
    // wall stands at the altitude of its own cell.
    if (grass && high - low <= 6) {
      house = true;
      // Sides are 3 to 6 cells, so there is at least one cell inside the walls. The remainder by 9
      // - w keeps the house within the block: for w = 6, hx0 is 0 to 2 and hx1 at most 7.
      const int w = 3 + static_cast<int>((blockHash >> 8) % 4);
      const int h = 3 + static_cast<int>((blockHash >> 12) % 4);
      hx0 = static_cast<int>((blockHash >> 16) % static_cast<std::uint32_t>(9 - w));
      hy0 = static_cast<int>((blockHash >> 20) % static_cast<std::uint32_t>(9 - h));
      hx1 = hx0 + w - 1;
      hy1 = hy0 + h - 1;
    }
  }

  for (int k = 0; k < kCellsPerBlock; ++k) {
    const int cx = k % 8;
    const int cy = k / 8;
    const MapCell& cell = cells[static_cast<std::size_t>(k)];
    // Uses map-wide cell coordinates. One hash serves several draws: its low part decides whether
    // something stands here, the bits from 8 up which kind, and those from 16 up whether a rock is
    // buried.
    const std::uint32_t h = Hash(seed, 13, bx * 8 + cx, by * 8 + cy);
    const auto record = [&](std::uint16_t item, int altitude) {
      out.push_back(StaticRecord{item, static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cy),
                                 ClampS8(altitude), 0});
    };
    // Tested first, so no tree grows inside a house.
    const bool inHouse = house && cx >= hx0 && cx <= hx1 && cy >= hy0 && cy <= hy1;
    if (inHouse) {
      const bool wall = cx == hx0 || cx == hx1 || cy == hy0 || cy == hy1;
      // Walls stand on the ground, and the roof covers the inner cells 20 above it, leaving the
      // wall cells without one.
      record(wall ? kWall : kRoof, cell.altitude + (wall ? 0 : 20));
    } else if (IsKind(cell.tileId, kForest, 8) && h % 100 < 35) {
      record(static_cast<std::uint16_t>(kTree + (h >> 8) % 4), cell.altitude);
    } else if (IsKind(cell.tileId, kGrass, 8) && h % 1000 < 15) {
      record(static_cast<std::uint16_t>(kTree + (h >> 8) % 4), cell.altitude);
    } else if (IsKind(cell.tileId, kMountain, 16) && h % 100 < 5) {
      record(static_cast<std::uint16_t>(kRock + (h >> 8) % 2), cell.altitude + 1);
    }
    // Comes on top of whatever the cell got above, so a cell can yield two records. Water at -5 is
    // left out; land at 3 gets its rock at -5.
    if (cell.altitude >= 0 && (h >> 16) % 100 == 0) record(kBuriedRock, cell.altitude - 8);
  }
}

// dx and dy are offsets in blocks from the middle of a spot. No shape reaches further than 5
// blocks along either axis. Each map number has its own shape, so patches applied to the wrong map
// can be told by sight.
bool InPatchShape(int mapNumber, int dx, int dy) {
  const int ax = std::abs(dx);
  const int ay = std::abs(dy);
  switch (mapNumber) {
    case 0: {  // a ring
      const int r2 = dx * dx + dy * dy;
      // Radius 3 to 5: (3, 0) and (5, 0) belong to the ring, while (2, 2) with 8 and (4, 4) with
      // 32 do not.
      return r2 >= 9 && r2 <= 25;
    }
    case 1:  // a cross
      return (ax <= 1 && ay <= 5) || (ay <= 1 && ax <= 5);
    case 2:  // a square outline
      return std::max(ax, ay) >= 4 && std::max(ax, ay) <= 5;
    default:  // a diagonal cross
      return std::max(ax, ay) <= 5 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
  }
}

bool IsPatchedBlock(int mapNumber, int bx, int by) {
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(mapNumber)];
  // The centre shape may overlap one from the grid; as the answer is yes or no per block, such a
  // block is still listed once.
  if (InPatchShape(mapNumber, bx - set.blocksAcross() / 2, by - set.blocksDown() / 2)) return true;
  // Gives offsets from -48 to 47, so spots are centred on blocks 48, 144, 240 and so on. The
  // shapes' reach of 5 stays far from the seams where the remainder wraps.
  return InPatchShape(mapNumber, bx % kSpotPitch - kSpotPitch / 2, by % kSpotPitch - kSpotPitch / 2);
}

// Takes components of 0 to 255 and drops the low three bits of each; bit 15 stays clear. For 232,
// 84, 24 the parts are 29, 10 and 3, which gives 0x7543.
std::uint16_t Rgb555(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

std::uint16_t Blend(std::array<int, 3> from, std::array<int, 3> to, int step, int steps) {
  // Step 0 yields `from` and step steps - 1 yields `to` exactly; the max avoids dividing by zero
  // for a run of one. Multiplying first keeps the precision: from 70 to 12 in 8 steps, step 3
  // gives 70 - 174 / 7 = 46.
  const auto mix = [&](int c) { return from[c] + (to[c] - from[c]) * step / std::max(1, steps - 1); };
  return Rgb555(mix(0), mix(1), mix(2));
}

std::vector<std::uint16_t> RadarColours() {
  // One entry for each 16-bit index; entries not set below stay 0. A new tile or item needs a line
  // here, or it is drawn in that colour.
  std::vector<std::uint16_t> colours(65536, 0);
  const auto run = [&](std::uint16_t first, int count, std::array<int, 3> from, std::array<int, 3> to) {
    for (int i = 0; i < count; ++i) colours[first + i] = Blend(from, to, i, count);
  };
  run(kWater, 8, {70, 140, 210}, {12, 36, 110});
  run(kSand, 4, {230, 212, 160}, {214, 192, 138});
  run(kGrass, 8, {110, 180, 80}, {78, 138, 58});
  run(kForest, 8, {46, 112, 44}, {30, 82, 32});
  run(kMountain, 16, {136, 112, 82}, {160, 158, 154});
  run(kSnow, 4, {246, 246, 250}, {228, 232, 240});
  colours[kLava] = Rgb555(232, 84, 24);
  colours[kCobblestone] = Rgb555(72, 74, 88);
  colours[kMarble] = Rgb555(238, 222, 228);
  colours[kCrystal] = Rgb555(176, 96, 224);
  // Magenta here and for kWrongItem, and cyan for kBuriedRock, occur nowhere else in the table, so
  // a view that shows a record it should have hidden gives itself away.
  colours[kWrongTile] = Rgb555(255, 0, 255);
  const auto item = [&](std::uint16_t id, int r, int g, int b) {
    // The statue 0x0F00, for instance, has its colour at 0x4F00.
    colours[static_cast<std::uint16_t>(id + 0x4000)] = Rgb555(r, g, b);
  };
  item(kTree + 0, 20, 66, 24);
  item(kTree + 1, 26, 78, 28);
  item(kTree + 2, 16, 58, 30);
  item(kTree + 3, 34, 88, 30);
  item(kRock + 0, 118, 118, 116);
  item(kRock + 1, 96, 96, 100);
  item(kBuriedRock, 0, 255, 255);
  item(kWall, 122, 78, 42);
  item(kRoof, 172, 52, 40);
  item(kStatue, 232, 192, 40);
  item(kWrongItem, 255, 0, 255);
  return colours;
}

// Encoders writing in place: the base files take some 100 million bytes.
void PutU16(std::uint8_t* at, std::uint16_t v) {
  // Low byte first, whatever the byte order of the machine. The caller provides the room.
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t v) {
  PutU16(at, static_cast<std::uint16_t>(v));
  PutU16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

void PutMapBlock(std::uint8_t* at, const MapBlock& block) {
  PutU32(at, block.header);
  std::uint8_t* cell = at + 4;
  for (const MapCell& c : block.cells) {
    PutU16(cell, c.tileId);
    // The altitude is stored as its two's complement byte: -5 becomes 0xFB.
    cell[2] = static_cast<std::uint8_t>(c.altitude);
    cell += kMapCellSize;
  }
}

void PutStaticIndexEntry(std::uint8_t* at, const StaticIndexEntry& entry) {
  PutU32(at, entry.offset);
  PutU32(at + 4, entry.length);
  PutU32(at + 8, entry.spare);
}

void AppendStatics(std::vector<std::uint8_t>& out, const std::vector<StaticRecord>& records) {
  // Grows the buffer once and then fills it by offset. Growing may move the storage, so no pointer
  // into `out` may be kept across a call.
  std::size_t at = out.size();
  out.resize(at + records.size() * kStaticRecordSize);
  for (const StaticRecord& r : records) {
    std::uint8_t* p = out.data() + at;
    PutU16(p, r.itemId);
    p[2] = r.cellX;
    p[3] = r.cellY;
    p[4] = static_cast<std::uint8_t>(r.altitude);
    // This field starts at an odd offset within the record, which the byte-wise encoder copes
    // with.
    PutU16(p + 5, r.spare);
    at += kStaticRecordSize;
  }
}

bool WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check flushes what is still buffered, so a disk that fills up at the very
  // end is reported too. A failed open also ends up here, as the write then fails.
  out.close();
  return static_cast<bool>(out);
}

// The maps whose base files are written: 0 (shared with 1), 2 and 3; in a
// current client's layout map 1 has its own.
constexpr std::array<int, 3> kTerrainMaps = {0, 2, 3};
constexpr std::array<int, 4> kCurrentTerrainMaps = {0, 1, 2, 3};
// The terrain of map 1 in a current client's layout.
constexpr int kMapOneTerrain = 3;

// Gives the index into Generator::terrain, which is filled in the order of kTerrainMaps: maps 0
// and 1 give 0, map 2 gives 1 and map 3 gives 2. The two must change together.
int TerrainOf(int mapNumber) { return mapNumber <= 1 ? 0 : mapNumber - 1; }

// How the container of map `map` is laid out for the client of `seed`.
PackOptions PackedMapOptions(std::uint32_t seed, int map) {
  PackOptions options;
  // Small table blocks, so that every map's container has several.
  options.tableCapacity = 8;
  // Each map gets its own shuffle. Write and WriteFrom both take their options from here, so they
  // lay out a map's container alike.
  options.seed = seed + static_cast<std::uint32_t>(map);
  return options;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Reading exactly the file's size does not run into the end of the file, so a good stream with
  // the full count means that every byte arrived.
  return in && in.gcount() == static_cast<std::streamsize>(bytes.size());
}

// `to` made the same file as `from`: a hard link, or a copy where the file
// system has none.
bool LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // A hard link cannot be created over an existing name. The error of this call does not matter: a
  // name that is still there makes the link fail, and the copy overwrites it.
  std::filesystem::remove(to, error);
  // Both names then stand for the same data, so writing into one file in place changes the other
  // as well.
  std::filesystem::create_hard_link(from, to, error);
  if (!error) return true;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace

struct SyntheticClient::Generator {
  explicit Generator(std::uint32_t s) : seed(s) {
    // t is the terrain number, not the map number; the size comes from the map that uses the
    // terrain.
    for (int t = 0; t < 3; ++t) {
      const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(kTerrainMaps[t])];
      terrain[t] = std::make_unique<TerrainGenerator>(seed, t, set.width, set.height);
    }
  }
  // The terrain of map `mapNumber` in `form`'s layout; map 1's own is made
  // when first asked for.
  const TerrainGenerator& TerrainOfMap(int mapNumber, MapFileForm form) {
    // Map 1 has its own world in the current layout alone; in the other forms it falls through to
    // the terrain of map 0.
    if (mapNumber != 1 || form != MapFileForm::kCurrent) {
      return *terrain[static_cast<std::size_t>(TerrainOf(mapNumber))];
    }
    // Kept once made, since building it fills all the noise lattices. Its terrain number follows
    // those of the shared ones, so it repeats none of them.
    if (!mapOne) {
      const MapFileSet& set = kMapFileSets[1];
      mapOne = std::make_unique<TerrainGenerator>(seed, kMapOneTerrain, set.width, set.height);
    }
    return *mapOne;
  }
  // Writes the map file (in `form`), the static index and the statics of
  // map `map`, telling `cellsDone` how many of its cells are done so far.
  bool WriteBaseFiles(const std::filesystem::path& directory, int map, MapFileForm form,
                      const std::function<void(const std::string&, double)>& cellsDone);

  std::uint32_t seed;
  std::array<std::unique_ptr<TerrainGenerator>, 3> terrain;
  std::unique_ptr<TerrainGenerator> mapOne;
};

bool SyntheticClient::Generator::WriteBaseFiles(const std::filesystem::path& directory, int map, MapFileForm form,
                                                const std::function<void(const std::string&, double)>& cellsDone) {
  // One block column after the other: the blocks of a column are
  // consecutive in the files.
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
  // Decides both terrain and statics, as BlockStatics below gets this generator's seed.
  const TerrainGenerator& generator = TerrainOfMap(map, form);
  const std::string suffix = std::to_string(map) + ".mul";
  const std::string mapName = "map" + suffix;

  std::vector<std::uint8_t> mapBytes(std::size_t{set.blockCount()} * kMapBlockSize);
  std::vector<std::uint8_t> indexBytes(std::size_t{set.blockCount()} * kStaticIndexEntrySize);
  std::vector<std::uint8_t> staticsBytes;
  std::vector<StaticRecord> records;
  MapBlock block;
  // About fifty reports per map; at least 1, because the remainder below is taken by it.
  const int reportEvery = std::max(1, set.blocksAcross() / 50);
  for (int bx = 0; bx < set.blocksAcross(); ++bx) {
    for (int by = 0; by < set.blocksDown(); ++by) {
      // Map blocks and index entries are placed by block number, whereas the statics are appended.
      // Their order in the file is thus the order of these loops, and the index entry is what ties
      // a block to its records.
      const std::size_t b = BlockNumber(bx, by, set.blocksDown());
      for (int k = 0; k < kCellsPerBlock; ++k) {
        block.cells[static_cast<std::size_t>(k)] = generator.Cell(bx * 8 + k % 8, by * 8 + k / 8);
      }
      PutMapBlock(mapBytes.data() + b * kMapBlockSize, block);
      // The vector is reused for every block to save allocations, so it has to be emptied first.
      records.clear();
      BlockStatics(generator.seed(), bx, by, block.cells, records);
      StaticIndexEntry entry;
      if (!records.empty()) {
        // The offset must be taken before AppendStatics makes the buffer longer. A block without
        // objects keeps the default entry. Offsets are 32 bits wide, which bounds the size of the
        // statics file.
        entry = {static_cast<std::uint32_t>(staticsBytes.size()),
                 static_cast<std::uint32_t>(records.size() * kStaticRecordSize), 0};
        AppendStatics(staticsBytes, records);
      }
      PutStaticIndexEntry(indexBytes.data() + b * kStaticIndexEntrySize, entry);
    }
    // Starts with a floating-point factor so that the product is not computed in int.
    if (bx % reportEvery == 0) cellsDone(mapName, 64.0 * bx * set.blocksDown());
  }
  cellsDone(mapName, static_cast<double>(set.width) * set.height);
  if (form != MapFileForm::kPlain) {
    const std::vector<std::uint8_t> packed = PackMapFile(mapBytes, map, PackedMapOptions(seed, map));
    mapBytes = {};
    if (!WriteWhole(directory / PackedMapFileName(map), packed)) return false;
  } else if (!WriteWhole(directory / mapName, mapBytes)) {
    return false;
  }
  return WriteWhole(directory / ("staidx" + suffix), indexBytes) &&
         WriteWhole(directory / ("statics" + suffix), staticsBytes);
}

SyntheticClient::SyntheticClient(std::uint32_t seed) : m_generator(std::make_unique<Generator>(seed)) {}
// Defined here rather than in the header because destroying the unique_ptr needs the complete
// Generator.
SyntheticClient::~SyntheticClient() = default;

MapCell SyntheticClient::BaseCell(int mapNumber, int x, int y) const {
  return m_generator->terrain[static_cast<std::size_t>(TerrainOf(mapNumber))]->Cell(x, y);
}

MapCell SyntheticClient::EffectiveCell(int mapNumber, int x, int y) const {
  MapCell cell = BaseCell(mapNumber, x, y);
  // Dividing by 8 turns cell coordinates into block coordinates. The tile is replaced for the
  // whole block, while the altitude follows the base terrain, so patched ground keeps its relief.
  if (IsPatchedBlock(mapNumber, x / 8, y / 8)) {
    cell = {kPatchTile[static_cast<std::size_t>(mapNumber)],
            ClampS8(cell.altitude + kPatchRaise[static_cast<std::size_t>(mapNumber)])};
  }
  return cell;
}

std::vector<std::uint32_t> SyntheticClient::MapDifferenceBlocks(int mapNumber) const {
  // Row by row, which is not block number order: loading must sort.
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(mapNumber)];
  std::vector<std::uint32_t> blocks;
  for (int by = 0; by < set.blocksDown(); ++by) {
    for (int bx = 0; bx < set.blocksAcross(); ++bx) {
      if (IsPatchedBlock(mapNumber, bx, by)) blocks.push_back(BlockNumber(bx, by, set.blocksDown()));
    }
  }
  // The repeat gives the first block two records: Write fills the first with wrong content and the
  // last with the right one.
  if (!blocks.empty()) blocks.push_back(blocks.front());
  return blocks;
}

bool SyntheticClient::Write(const std::filesystem::path& directory,
                            const ProgressCallback& progress, MapFileForm form) const {
  std::error_code error;
  // The error is not looked at here; a directory that could not be made shows up as a failed
  // write.
  std::filesystem::create_directories(directory, error);
  const auto report = [&](std::string_view step, double fraction) {
    if (progress) progress(step, fraction);
  };

  const bool current = form == MapFileForm::kCurrent;
  const std::span<const int> maps = current ? std::span<const int>(kCurrentTerrainMaps)
                                            : std::span<const int>(kTerrainMaps);
  // Summed up beforehand so that progress is weighted by map size. The base files fill the first
  // 95 percent, as they take nearly all the work.
  double totalCells = 0;
  for (int map : maps) {
    const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
    totalCells += static_cast<double>(set.width) * set.height;
  }
  double doneCells = 0;

  for (const int map : maps) {
    const bool written = m_generator->WriteBaseFiles(directory, map, form, [&](const std::string& step, double cells) {
      report(step, (doneCells + cells) / totalCells * 0.95);
    });
    if (!written) return false;
    const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
    // Added after the map is done: the callback above adds the cells of the map in progress
    // itself.
    doneCells += static_cast<double>(set.width) * set.height;
  }

  // The difference files of each map number. The first listed block comes
  // first with a record that must not show, and again at the end. A
  // current client has none.
  for (int map = 0; map < (current ? 0 : kMapCount); ++map) {
    const std::string n = std::to_string(map) + ".mul";
    report("mapdif" + n, 0.95 + 0.04 * map / kMapCount);
    const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
    const std::vector<std::uint32_t> blocks = MapDifferenceBlocks(map);
    std::vector<std::uint8_t> list, mapDif, indexDif, staticsDif;
    std::vector<StaticRecord> records;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const std::uint32_t b = blocks[i];
      base::AppendU32LE(list, b);
      // Undoes BlockNumber, which counts down one block column after the other: with 512 blocks
      // down, block 1030 is column 2, row 6.
      const int bx = static_cast<int>(b / static_cast<std::uint32_t>(set.blocksDown()));
      const int by = static_cast<int>(b % static_cast<std::uint32_t>(set.blocksDown()));
      // The size check makes sure that a later record exists to replace the wrong one.
      const bool wrong = i == 0 && blocks.size() > 1;
      MapBlock patched;
      patched.header = 0;
      for (int k = 0; k < kCellsPerBlock; ++k) {
        patched.cells[static_cast<std::size_t>(k)] =
            wrong ? MapCell{kWrongTile, 99} : EffectiveCell(map, bx * 8 + k % 8, by * 8 + k / 8);
      }
      // Blocks are appended in list order: the record at position i belongs to entry i of the
      // list.
      AppendMapBlock(mapDif, patched);

      // Statics: cleared, a statue on every third block, or the wrong ones.
      records.clear();
      if (wrong) {
        for (int k = 0; k < kCellsPerBlock; ++k) {
          records.push_back(StaticRecord{kWrongItem, static_cast<std::uint8_t>(k % 8),
                                         static_cast<std::uint8_t>(k / 8), 127, 0});
        }
      } else if ((bx + by) % 3 == 0) {
        // The four cells in the middle of the block, columns 3 and 4 of rows 3 and 4. The statues
        // stand 5 above the patched ground, not the base terrain.
        for (int k : {27, 28, 35, 36}) {
          records.push_back(StaticRecord{kStatue, static_cast<std::uint8_t>(k % 8),
                                         static_cast<std::uint8_t>(k / 8),
                                         ClampS8(patched.cells[static_cast<std::size_t>(k)].altitude + 5), 0});
        }
      }
      // A block without statics still needs its index entry, or the later entries would no longer
      // line up with the list. The empty entry is also what clears the base statics.
      if (records.empty()) {
        AppendStaticIndexEntry(indexDif, StaticIndexEntry{});
      } else {
        AppendStaticIndexEntry(
            indexDif, StaticIndexEntry{static_cast<std::uint32_t>(staticsDif.size()),
                                       static_cast<std::uint32_t>(records.size() * kStaticRecordSize), 0});
        for (const StaticRecord& r : records) AppendStaticRecord(staticsDif, r);
      }
    }
    if (!WriteWhole(directory / ("mapdif" + n), mapDif)) return false;
    if (!WriteWhole(directory / ("mapdifl" + n), list)) return false;
    if (!WriteWhole(directory / ("stadifi" + n), indexDif)) return false;
    if (!WriteWhole(directory / ("stadif" + n), staticsDif)) return false;
    // The same list as for the map blocks, since both sets of records were built in one pass over
    // it.
    if (!WriteWhole(directory / ("stadifl" + n), list)) return false;
  }

  report("radarcol.mul", 0.99);
  std::vector<std::uint8_t> colours;
  for (std::uint16_t c : RadarColours()) base::AppendU16LE(colours, c);
  if (!WriteWhole(directory / "radarcol.mul", colours)) return false;
  report("done", 1.0);
  return true;
}

bool SyntheticClient::WriteFrom(const std::filesystem::path& plainClient, const std::filesystem::path& directory,
                                MapFileForm form) const {
  std::error_code error;
  // "radarcol.mul" comes last in both: only a complete client is taken, and
  // only a complete one is left.
  if (!std::filesystem::is_regular_file(plainClient / "radarcol.mul", error)) return false;
  std::filesystem::create_directories(directory, error);
  const bool current = form == MapFileForm::kCurrent;
  // The plain client's files that are not taken as they are.
  std::vector<std::string> made;
  std::vector<std::uint8_t> mapBytes;
  for (const int map : kTerrainMaps) {
    const std::string mapName = "map" + std::to_string(map) + ".mul";
    // In the plain form nothing is packed, `made` stays empty and every file is linked.
    if (form == MapFileForm::kPlain) break;
    made.push_back(mapName);
    if (!ReadWhole(plainClient / mapName, mapBytes)) return false;
    if (!WriteWhole(directory / PackedMapFileName(map),
                    PackMapFile(mapBytes, map, PackedMapOptions(m_generator->seed, map)))) {
      return false;
    }
  }
  // The plain client has no map, index or statics file numbered 1, so the links made below do not
  // replace these.
  if (current && !m_generator->WriteBaseFiles(directory, 1, form, [](const std::string&, double) {})) return false;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(plainClient, error)) {
    const std::string name = entry.path().filename().string();
    const bool difference = name.starts_with("mapdif") || name.starts_with("stadif");
    // Leaves out the map files packed above, the difference files when the form has none, and the
    // radar colours, which are added at the end.
    if (name != "radarcol.mul" && std::find(made.begin(), made.end(), name) == made.end() &&
        !(current && difference)) {
      names.push_back(name);
    }
  }
  // Set when the plain client's directory could not be opened; the loop then saw no entries.
  if (error) return false;
  // Goes last so that the mark of a complete client appears after all the other files are in
  // place.
  names.push_back("radarcol.mul");
  for (const std::string& name : names) {
    if (!LinkOrCopy(plainClient / name, directory / name)) return false;
  }
  return true;
}

}  // namespace orvane::tools
