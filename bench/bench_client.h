#pragma once
// What the benchmarks share: the full-size synthetic client, the shipped
// composition as a host's view change runs it, and medians.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/view_state.h"
#include "mapcontrol/view/worker_pool.h"

namespace orvane::bench {

struct Client {
  std::u16string directory;
  FileTable table;
  DifferenceLists lists;
  std::unique_ptr<RadarColourTable> radar = std::make_unique<RadarColourTable>();

  MapFileSetPaths Paths(int mapNumber) const;
  CompositionSources Sources(int mapNumber) const;
};

// The client in ORVANE_BENCH_CLIENT_DIR (the environment variable, else the
// build's demo client), written there first when it is not complete.
Client& TheClient();

// One composition as the control runs it: open and map the six files,
// compose, release them. `pool` null: on the calling thread alone.
bool Compose(const Client& client, const ViewState& view, const ViewGeometry& geometry,
             WorkerPool* pool, std::vector<std::uint8_t>& frame);

// The processors this process may use (taskset), for sizing the pool.
int UsableProcessors();

double Median(std::vector<double> values);
// The value below which `fraction` of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);

double Now();  // seconds, monotonic

// Keeps the compiler from dropping the computation of `value`.
template <typename T>
inline void KeepValue(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace orvane::bench
