#pragma once
// A complete client at full size, generated deterministically from a seed:
// all four maps with their static objects, difference files that patch
// blocks on every map, and radar colours for every tile and item used. For
// demos, benchmarks and end-to-end tests.
//
// Terrain comes from value noise: water, sand shores, grass, forest,
// mountains and snowy peaks, with altitudes from -5 (water) to 127. Statics
// are trees, rocks and small houses standing on the terrain, plus buried
// rocks below it that a correct view never shows. Each map's difference
// files patch a shape of blocks around the map's centre and around a grid of
// spots across the map, clear the statics of those blocks and set statues on
// some; the first block each difference list names is named again at its
// end, and only that last record is what the client shows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "mapcontrol/data/map_records.h"

namespace orvane::tools {

// Called as the files are written: what is being written and the fraction
// of the whole job done so far, 0 to 1.
using ProgressCallback = std::function<void(std::string_view step, double fraction)>;

class SyntheticClient {
 public:
  explicit SyntheticClient(std::uint32_t seed);
  ~SyntheticClient();
  SyntheticClient(const SyntheticClient&) = delete;
  SyntheticClient& operator=(const SyntheticClient&) = delete;

  // How the map files are written: as "map<N>.mul", or as the packed
  // containers "map<N>LegacyMUL.uop" (the same bytes in shuffled chunks;
  // every other file stays plain). kCurrent writes the layout of a current
  // client instead: the map files of maps 0 to 3 only as packed
  // containers, map 1 with terrain and statics of its own
  // ("map1LegacyMUL.uop", "staidx1.mul", "statics1.mul"), the static files
  // of all four maps, the radar colours and no difference files.
  enum class MapFileForm { kPlain, kPacked, kCurrent };

  // Writes every file of the client into `directory`, creating it when
  // missing; "radarcol.mul" is written last, so its presence marks a
  // complete client. Returns false when a file cannot be written.
  bool Write(const std::filesystem::path& directory, const ProgressCallback& progress = {},
             MapFileForm form = MapFileForm::kPlain) const;

  // The cell (x, y) of map `mapNumber` as the client shows it: the base
  // terrain, or the patched terrain when the map difference list names the
  // cell's block. Both coordinates must lie within the map.
  MapCell EffectiveCell(int mapNumber, int x, int y) const;
  // The base terrain, which maps 0 and 1 share (in the layouts other than
  // kCurrent).
  MapCell BaseCell(int mapNumber, int x, int y) const;

  // The block numbers of the map difference list file of `mapNumber`, in
  // file order (the first one appears again at the end).
  std::vector<std::uint32_t> MapDifferenceBlocks(int mapNumber) const;

  // Writes into `directory` what Write writes in `form`, taken from
  // `plainClient`, a complete client that Write wrote with the same seed in
  // MapFileForm::kPlain: its map files are read and packed instead of being
  // generated again, and every other file it holds that `form` has is a
  // hard link to its copy there (a copy where the file system has no
  // links). Only map 1's own world of MapFileForm::kCurrent is generated.
  // Returns false when a file cannot be read or written.
  bool WriteFrom(const std::filesystem::path& plainClient, const std::filesystem::path& directory,
                 MapFileForm form) const;

 private:
  struct Generator;
  std::unique_ptr<Generator> m_generator;
};

}  // namespace orvane::tools
