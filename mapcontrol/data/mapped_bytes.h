#pragma once
// A read-only mapping kept alive as HeldBytes; private to the data layer.

#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/platform/file_mapping.h"

namespace orvane {

struct MappedBytes final : HeldBytes {
  platform::MappedFile file;
};

}  // namespace orvane
