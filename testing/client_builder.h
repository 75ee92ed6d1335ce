#pragma once
// Writes small client directories for tests: map, static index and statics
// files, difference files and lists, radar colours, each described in code.
//
//   orvane::testing::ClientBuilder client;               // in a fresh temp dir
//   client.Map("map0.mul", MapFileBuilder(1024).SetCell(512, 25, {0x10, -10}));
//   client.DifferenceList("mapdifl0.mul", {5, 3, 9});
//   client.RadarColours({0x0000, 0x7C00});
//   files.SetClientPath(client.ClientDirectory());   // a ClientFiles reads it

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/little_endian.h"
#include "base/testing/temp_dir.h"
#include "mapcontrol/data/map_records.h"

namespace orvane::testing {

using base::AppendU16LE;
using base::AppendU32LE;

// A map (or map difference) file of `blockCount` blocks, every cell `fill`.
class MapFileBuilder {
 public:
  explicit MapFileBuilder(std::uint32_t blockCount, MapCell fill = {});
  MapFileBuilder& SetCell(std::uint32_t block, int cellIndex, MapCell cell);
  MapFileBuilder& FillBlock(std::uint32_t block, MapCell cell);
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// A static index file of `blockCount` entries and its statics file. Blocks
// without records get offset kNoStatics; the runs of the others follow each
// other in block order.
class StaticsBuilder {
 public:
  explicit StaticsBuilder(std::uint32_t blockCount);
  // Appends a record to the block's run.
  StaticsBuilder& Add(std::uint32_t block, StaticRecord record);
  // Keeps the block's computed offset but writes `length` as its length.
  StaticsBuilder& SetLength(std::uint32_t block, std::uint32_t length);
  // Writes `entry` as it stands for the block, in place of the computed one.
  StaticsBuilder& SetEntry(std::uint32_t block, StaticIndexEntry entry);

  std::vector<std::uint8_t> IndexBytes() const;
  std::vector<std::uint8_t> DataBytes() const;

 private:
  std::uint32_t m_blockCount;
  std::map<std::uint32_t, std::vector<StaticRecord>> m_records;
  std::map<std::uint32_t, std::uint32_t> m_lengths;
  std::map<std::uint32_t, StaticIndexEntry> m_entries;
};

// The bytes of a difference list file of these elements (block numbers),
// in file order.
std::vector<std::uint8_t> DifferenceListBytes(const std::vector<std::uint32_t>& elements);

class ClientBuilder {
 public:
  // Writes into a fresh temporary directory, removed with the builder.
  ClientBuilder();
  // Writes into `directory`, which must exist, and leaves it in place.
  explicit ClientBuilder(std::filesystem::path directory);

  const std::filesystem::path& directory() const { return m_directory; }
  // The directory as a client directory (ending with a separator).
  std::u16string ClientDirectory() const;
  std::u16string PathOf(std::string_view name) const;

  // Each call writes its file at once, replacing an earlier one.
  ClientBuilder& File(std::string_view name, const std::vector<std::uint8_t>& bytes);
  ClientBuilder& Map(std::string_view name, const MapFileBuilder& map);
  ClientBuilder& Statics(std::string_view indexName, std::string_view dataName,
                         const StaticsBuilder& statics);
  ClientBuilder& DifferenceList(std::string_view name, const std::vector<std::uint32_t>& blocks);
  // "radarcol.mul" holding these 16-bit values, entry 0 first.
  ClientBuilder& RadarColours(const std::vector<std::uint16_t>& values);
  ClientBuilder& Remove(std::string_view name);

 private:
  std::unique_ptr<TempDir> m_temp;
  std::filesystem::path m_directory;
};

}  // namespace orvane::testing
