#pragma once
// The radar colour table: one flat colour per terrain tile and static item,
// converted once from the client's 16-bit "radarcol.mul".

#include <array>
#include <cstdint>
#include <string>

#include "base/status.h"

namespace orvane::platform {
class FileSystem;
}  // namespace orvane::platform

namespace orvane {

inline constexpr std::size_t kRadarColourCount = 65536;

// Entries are 0x00BBGGRR (red in the low byte, as COLORREF).
using RadarColourTable = std::array<std::uint32_t, kRadarColourCount>;

// The file's name, appended to the client directory.
inline constexpr char16_t kRadarColourFileName[] = u"radarcol.mul";

// The colour of a 16-bit file value (bits 10-14 red, 5-9 green, 0-4 blue;
// bit 15 ignored), each channel widened as c * 255 / 31 rounded down.
constexpr std::uint32_t ConvertRadarColour(std::uint16_t value) {
  const std::uint32_t red = ((value >> 10) & 0x1F) * 255 / 31;
  const std::uint32_t green = ((value >> 5) & 0x1F) * 255 / 31;
  const std::uint32_t blue = (value & 0x1F) * 255 / 31;
  return red | (green << 8) | (blue << 16);
}

// Table entries: terrain uses its tile number; statics lie 0x4000 entries
// further on, wrapping past the end, so item 0xC000 shares entry 0.
constexpr std::uint16_t TerrainColourIndex(std::uint16_t tileId) { return tileId; }
constexpr std::uint16_t StaticColourIndex(std::uint16_t itemId) {
  return static_cast<std::uint16_t>(itemId + 0x4000);
}

// Fills `table` from clientDirectory + "radarcol.mul", opened through
// `files` and read once from its start, shared with readers and writers.
// Values the file does not hold (short file) and every entry when it cannot
// be opened or its read fails are 0, black; the failure is returned then.
base::Status LoadRadarColours(platform::FileSystem& files, const std::u16string& clientDirectory,
                              RadarColourTable& table);

}  // namespace orvane
