#include "mapcontrol/data/radar_colours.h"

#include "base/fallible_buffer.h"
#include "base/little_endian.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {

base::Status LoadRadarColours(platform::FileSystem& files, const std::u16string& clientDirectory,
                              RadarColourTable& table) {
  table.fill(0);
  std::unique_ptr<platform::PositionedFile> file;
  if (base::Status opened = files.Open(clientDirectory + kRadarColourFileName, file); !opened) {
    return opened;
  }
  // Bytes the file does not hold stay zero, so their entries are black. A
  // heap without room for them leaves the table black, as an unreadable
  // file does.
  base::FallibleBuffer<std::uint8_t> buffer;
  if (!buffer.TryResize(kRadarColourCount * 2, 0)) {
    return base::Status::Failure(base::StatusKind::kOther, u"load", clientDirectory + kRadarColourFileName, 0,
                                 u"not enough memory");
  }
  std::size_t read = 0;
  // A read the system refuses is no short file: the table stays black, as
  // for a file that cannot be opened, rather than colouring some tiles.
  if (base::Status status = file->ReadAt(0, buffer.data(), buffer.size(), read); !status) return status;
  file.reset();
  const std::span<const std::uint8_t> bytes = buffer.span();
  for (std::size_t i = 0; i < kRadarColourCount; ++i) {
    table[i] = ConvertRadarColour(base::ReadU16LE(bytes, 2 * i));
  }
  return {};
}

}  // namespace orvane
