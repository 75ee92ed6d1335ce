#pragma once
// A read-only mapping kept alive as HeldBytes; private to the data layer.

#include <memory>
#include <span>

#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/platform/file_mapping.h"

namespace orvane {

struct MappedBytes final : HeldBytes {
  std::unique_ptr<platform::MappedFile> file;
  std::span<const std::uint8_t> bytes() const {
    return file ? file->bytes() : std::span<const std::uint8_t>();
  }
};

}  // namespace orvane
