/*
 * Prepares one client for the benchmarks, runs the composition variants against it and reduces
 * timings to single numbers. Each variant opens the map file set the view names and hands it to
 * its composer with the client's radar colours. The set is a local of the call, so the cost of
 * opening it is part of what a caller times. The client is set up on first use and shared from
 * then on.
 */
#include "bench/bench_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mapcontrol/platform/processors.h"
#include "mapcontrol/view/composition_reference.h"
#include "mapcontrol/view/composition_work_split.h"
#include "tools/synthetic_client/synthetic_client.h"

namespace orvane::bench {

Client& TheClient() {
  // The initialiser of a function-local static runs once, so the directory is looked up, and
  // written if need be, on the first call alone.
  static Client* client = [] {
    const char* env = std::getenv("ORVANE_BENCH_CLIENT_DIR");
    const std::filesystem::path dir = env != nullptr ? env : ORVANE_BENCH_CLIENT_DIR;
    if (!std::filesystem::exists(dir / "radarcol.mul")) {
      std::fprintf(stderr, "Writing the synthetic client into %s ...\n", dir.string().c_str());
      if (!tools::SyntheticClient(1).Write(dir)) {
        std::fprintf(stderr, "cannot write the client into %s\n", dir.string().c_str());
        std::exit(1);
      }
    }
    // Not deleted, so the reference handed out stays valid until the process ends.
    auto* c = new Client;
    // Joining an empty name gives the path a trailing separator.
    c->files.SetClientPath((dir / "").u16string());
    return c;
  }();
  return *client;
}

bool Compose(const Client& client, const ViewState& view, const ViewGeometry& geometry,
             WorkerPool* pool, std::vector<std::uint8_t>& frame) {
  const std::optional<OpenedMapFileSet> files = client.files.OpenMapFileSet(view.MapFile());
  if (!files) return false;
  ComposeMapImage(view, geometry, *files, client.files.radarColours(), frame, pool);
  return true;
}

bool ComposeInStrips(const Client& client, const ViewState& view, const ViewGeometry& geometry,
                     WorkerPool* pool, std::size_t stripColumns, std::vector<std::uint8_t>& frame) {
  const std::optional<OpenedMapFileSet> files = client.files.OpenMapFileSet(view.MapFile());
  if (!files) return false;
  composition::ComposeMapImageInStrips(
      view, geometry, files->bytes(),
      {files->mapDifferences(), files->staticsDifferences(), client.files.radarColours()}, frame, pool,
      stripColumns);
  return true;
}

bool ComposePlain(const Client& client, const ViewState& view, const ViewGeometry& geometry,
                  std::vector<std::uint8_t>& frame) {
  const std::optional<OpenedMapFileSet> files = client.files.OpenMapFileSet(view.MapFile());
  if (!files) return false;
  reference::ComposeMapImagePlain(
      view, geometry, files->bytes(),
      {files->mapDifferences(), files->staticsDifferences(), client.files.radarColours()}, frame);
  return true;
}

int UsableProcessors() { return platform::UsableProcessorCount(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // For 1, 3, 5, 9 the middle pair gives (3 + 5) / 2 = 4.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  // With 10 values and a fraction of 0.95 the rank is ceil(9.5) = 10, so index 9. The clamp turns
  // rank 0, from a fraction of 0, into the smallest value.
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orvane::bench
