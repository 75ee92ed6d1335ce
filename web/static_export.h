#pragma once
// The static export: the page, its assets, api/maps.json and the tiles in
// the server's own path scheme, for any static host.

#include <cstdint>
#include <string>
#include <vector>

#include "web/map_service.h"

namespace orvane::web {

struct ExportRequest {
  std::string directory;
  std::vector<int> maps;  // empty: those whose files open
  int minZoom = -4, maxZoom = 2;
  std::vector<Layer> layers{Layer::kTerrain, Layer::kStatics};
  int threads = 0;  // 0: all usable processors
};

struct ExportResult {
  std::uint64_t tiles = 0;
  std::uint64_t bytes = 0;
  std::string error;  // empty on success
};

// Writes everything through temporary names and renames; reports progress
// on standard error (a bar on a terminal, a few lines otherwise).
ExportResult ExportStatic(MapService& service, const ExportRequest& request);

}  // namespace orvane::web
