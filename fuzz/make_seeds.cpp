// Writes the seed inputs of the file-reading fuzz targets from small
// clients described with the test builders:
//   orvane-make-seeds fuzz/corpus
// The seeds are kept in the repository; run this after a change of a
// target's input layout.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/prop_stream_exchange.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/client_builder.h"
#include "tools/synthetic_client/packed_container_writer.h"

using namespace orvane;
using namespace orvane::testing;
using namespace orvane::tools;

namespace {

using Bytes = std::vector<std::uint8_t>;

void U8(Bytes& b, int v) { b.push_back(static_cast<std::uint8_t>(v)); }
void U16(Bytes& b, int v) { AppendU16LE(b, static_cast<std::uint16_t>(v)); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

void Write(const std::filesystem::path& dir, const std::string& target, const std::string& name,
           const Bytes& bytes) {
  std::filesystem::create_directories(dir / target);
  std::ofstream(dir / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ListBytes(const std::vector<std::uint32_t>& blocks) {
  Bytes b;
  for (std::uint32_t v : blocks) AppendU32LE(b, v);
  return b;
}

// height_fuzz: map number, queries, presence bits, map file, map difference
// file, difference list file.
Bytes HeightSeed(int map, const std::vector<std::pair<int, int>>& cells, int presence,
                 const MapFileBuilder& mapFile, const MapFileBuilder& difFile,
                 const std::vector<std::uint32_t>& list) {
  Bytes b;
  U8(b, map);
  U8(b, static_cast<int>(cells.size()));
  for (auto [x, y] : cells) {
    U16(b, x);
    U16(b, y);
  }
  U8(b, presence);
  U16(b, static_cast<int>(mapFile.bytes().size()));
  Append(b, mapFile.bytes());
  U16(b, static_cast<int>(difFile.bytes().size()));
  Append(b, difFile.bytes());
  Append(b, ListBytes(list));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  Write(dir, "height_fuzz", "plain",
        HeightSeed(0, {{1, 1}, {0, 9}, {7, 7}}, 3, MapFileBuilder(4).SetCell(1, 8, {3, -10}),
                   MapFileBuilder(1), {}));
  Write(dir, "height_fuzz", "patched",
        HeightSeed(1, {{0, 9}, {0, 17}}, 3, MapFileBuilder(4, {1, 5}),
                   MapFileBuilder(3).SetCell(2, 8, {2, 99}), {9, 9, 1}));
  Write(dir, "height_fuzz", "short_difference",
        HeightSeed(2, {{0, 9}, {-1, 0}, {2303, 1599}}, 1, MapFileBuilder(2), MapFileBuilder(1),
                   {1, 200, 3}));
  Write(dir, "height_fuzz", "missing_map",
        HeightSeed(3, {{5, 5}}, 2, MapFileBuilder(1), MapFileBuilder(1), {0}));

  // packed_container_fuzz: whole containers of a small map file.
  {
    PackOptions options;
    options.chunkLength = 300;
    options.tableCapacity = 3;
    MapFileBuilder map(8);
    for (std::uint32_t b = 0; b < 8; ++b) map.FillBlock(b, {static_cast<std::uint16_t>(b), 1});
    Write(dir, "packed_container_fuzz", "stored", PackMapFile(map.bytes(), 2, options));
    options.zlib = true;
    options.dataHeaderLength = 0;
    Write(dir, "packed_container_fuzz", "zlib", PackMapFile(map.bytes(), 0, options));
    // 3,000 chunk entries of map 0 all listing one stream of a whole chunk
    // of zeros: a small file that claims about 2.4 GB.
    Write(dir, "packed_container_fuzz", "shared_stream",
          PackSharedStream(0, 3000, Bytes(4096 * 196, 0)));
  }

  // prop_stream_fuzz: a mode byte (1: fix the checksum), then saved streams.
  const auto stream = [](auto&& setup) {
    HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 64, 64);
    setup(static_cast<COrvaneCtrl&>(host.control()));
    Bytes b{0};
    Append(b, SaveToStream(host.control()));
    return b;
  };
  Write(dir, "prop_stream_fuzz", "new_control", stream([](COrvaneCtrl&) {}));
  Write(dir, "prop_stream_fuzz", "map2", stream([](COrvaneCtrl& c) {
          c.SetMapFile(2);
          c.SetCenter(1000, 800);
          c.SetZoomLevel(-3);
          c.SetDrawStatics(true);
        }));
  Bytes cut = stream([](COrvaneCtrl& c) { c.SetZoomLevel(5); });
  cut.resize(cut.size() - 5);
  Write(dir, "prop_stream_fuzz", "cut_short", cut);
  Bytes fixed = stream([](COrvaneCtrl& c) { c.SetMapFile(3); });
  fixed[0] = 1;
  fixed[fixed.size() - 1] ^= 0x40;  // a damaged value behind a correct checksum
  Write(dir, "prop_stream_fuzz", "damaged_value", fixed);


  // composition_fuzz: view, then the eight files of the map's set, each
  // as a presence byte and a length-prefixed body.
  const auto composition = [](int map, int x, int y, int zoom, bool statics, int w, int h,
                              const std::vector<Bytes>& files) {
    Bytes b;
    U8(b, map);
    U16(b, x);
    U16(b, y);
    U8(b, zoom);
    U8(b, statics ? 1 : 0);
    U8(b, w - 1);
    U8(b, h - 1);
    for (const Bytes& f : files) {
      U8(b, 0);
      U16(b, static_cast<int>(f.size()));
      Append(b, f);
    }
    return b;
  };
  // Map 2 (200 blocks down): two columns of blocks, a tree on each block of
  // column 0, block 3 patched, block 5's statics replaced.
  MapFileBuilder terrain(400, {1, 0});
  for (std::uint32_t blk = 0; blk < 400; blk += 3) terrain.FillBlock(blk, {2, 5});
  StaticsBuilder trees(400);
  for (std::uint32_t blk = 0; blk < 12; ++blk) trees.Add(blk, {4, 3, 3, 10});
  trees.Add(2, {5, 3, 3, 10}).Add(2, {6, 9, 0, 20}).SetLength(4, 20);
  StaticsBuilder patched(1);
  patched.Add(0, {7, 1, 1, 50});
  const std::vector<Bytes> files = {terrain.bytes(), trees.IndexBytes(), trees.DataBytes(),
                                    MapFileBuilder(1, {3, 40}).bytes(), patched.DataBytes(),
                                    patched.IndexBytes(), ListBytes({3}), ListBytes({5})};
  Write(dir, "composition_fuzz", "zoom3", composition(2, 40, 40, 3, true, 96, 80, files));
  Write(dir, "composition_fuzz", "zoom0", composition(2, 8, 100, 0, true, 64, 200, files));
  Write(dir, "composition_fuzz", "zoom-1", composition(2, 8, 100, -1, true, 64, 200, files));
  Write(dir, "composition_fuzz", "zoom-4", composition(2, 0, 0, -4, false, 120, 120, files));
  Write(dir, "composition_fuzz", "zoom8", composition(2, 12, 12, 8, true, 250, 250, files));

  std::printf("seeds written to %s\n", dir.string().c_str());
  return 0;
}
